/*
 * Reads and writes the scheduler's state in the database. This covers the active schedules of
 * automations and schedule-triggered assistants, and the last checked minute, kept in a single
 * row. It also keeps one claim row per fired minute, so each fire is taken once. Minutes are
 * stored as whole minutes since the system clock's epoch.
 */
#include "runner/schedules.hpp"

#include "util/time.hpp"

#include <nlohmann/json.hpp>

namespace zenlark::runner {

using json = nlohmann::json;
using namespace std::chrono;

namespace {
// Returns the named member only when it is a non-empty string; a non-object, such as a config that
// failed to parse, gives the fallback.
std::string member_text(const json& object, const char* name, const std::string& fallback) {
    if (object.is_object() && object.contains(name) && object[name].is_string() &&
        !object[name].get_ref<const std::string&>().empty())
        return object[name].get<std::string>();
    return fallback;
}

void add(std::vector<Scheduled>& list, std::string kind, std::string tenant_id, std::string id,
         std::string cron, std::string zone) {
    // A schedule that does not parse in its zone is dropped here and never fires.
    if (auto schedule = ZonedSchedule::parse(cron, zone))
        list.push_back({std::move(kind), std::move(tenant_id), std::move(id), std::move(cron),
                        std::move(zone), *schedule});
}
} // namespace

std::vector<Scheduled> active_schedules(store::Database& db) {
    std::vector<Scheduled> list;
    auto automations = db.prepare("SELECT tenant_id, id, schedule_cron, schedule_timezone "
                                  "FROM automations WHERE status = 'active'");
    while (automations.step())
        add(list, "automation", automations.text(0), automations.text(1), automations.text(2),
            automations.text(3));
    auto assistants = db.prepare("SELECT tenant_id, id, trigger_config FROM assistants "
                                 "WHERE status = 'active' AND trigger_type = 'schedule'");
    while (assistants.step()) {
        // Parsed without exceptions, so a malformed config yields a discarded value that
        // member_text treats as having no cron, instead of failing the whole read.
        auto config = json::parse(assistants.text(2), nullptr, false);
        auto cron = member_text(config, "cron", "");
        // Assistants without a cron are left out; a missing zone defaults to UTC.
        if (!cron.empty())
            add(list, "assistant", assistants.text(0), assistants.text(1), cron,
                member_text(config, "timezone", "UTC"));
    }
    return list;
}

std::optional<SysMinutes> last_checked_minute(store::Database& db) {
    auto stmt = db.prepare("SELECT last_checked_minute FROM scheduler_state WHERE id = 1");
    if (!stmt.step())
        return std::nullopt;
    // No row means no minute has been checked yet.
    return SysMinutes(minutes(stmt.integer(0)));
}

void set_last_checked_minute(store::Database& db, SysMinutes minute) {
    // The upsert on the fixed id 1 keeps at most one state row.
    db.prepare("INSERT INTO scheduler_state (id, last_checked_minute) VALUES (1, ?) "
               "ON CONFLICT (id) DO UPDATE SET last_checked_minute = excluded.last_checked_minute")
        .bind(1, static_cast<int64_t>(minute.time_since_epoch().count()))
        .run();
}

bool claim_fire(store::Database& db, const std::string& kind, const std::string& parent_id,
                SysMinutes minute) {
    db.prepare("INSERT INTO schedule_fires (kind, parent_id, minute, claimed_at) "
               "VALUES (?, ?, ?, ?) ON CONFLICT DO NOTHING")
        .bind(1, kind)
        .bind(2, parent_id)
        .bind(3, static_cast<int64_t>(minute.time_since_epoch().count()))
        .bind(4, util::now_iso())
        .run();
    // When the insert conflicts with an existing claim nothing is written, so changes is 1 only
    // for the first claimant.
    return db.changes() == 1;
}

void forget_fires_before(store::Database& db, SysMinutes minute) {
    db.prepare("DELETE FROM schedule_fires WHERE minute < ?")
        .bind(1, static_cast<int64_t>(minute.time_since_epoch().count()))
        .run();
}

} // namespace zenlark::runner
