#pragma once

#include "runner/zoned_schedule.hpp"
#include "store/database.hpp"

#include <optional>
#include <string>
#include <vector>

namespace zenlark::runner {

// One active record that runs on a schedule: an automation (its cron and
// zone columns) or an assistant whose trigger is "schedule" (the `cron` and
// `timezone` members of its trigger config). Assistants and automations share
// this one cron runner.
struct Scheduled {
    std::string kind; // run kind: "automation" or "assistant"
    std::string tenant_id;
    std::string id;
    std::string cron;
    std::string zone;
    ZonedSchedule schedule;

    // What a run's trigger_source names: the schedule in its zone.
    std::string source() const { return cron + " " + zone; }
};

// Records whose schedule does not parse are left out: they cannot fire.
std::vector<Scheduled> active_schedules(store::Database& db);

// The last minute the scheduler checked (for any process on this database).
std::optional<SysMinutes> last_checked_minute(store::Database& db);
void set_last_checked_minute(store::Database& db, SysMinutes minute);

// Claims the fire of `kind`'s `parent_id` at `minute` for this Gateway; false
// when a Gateway on the same database claimed it first, so every fire
// happens once however many Gateways share the database.
bool claim_fire(store::Database& db, const std::string& kind, const std::string& parent_id,
                SysMinutes minute);
// Forgets the claims of fires before `minute`.
void forget_fires_before(store::Database& db, SysMinutes minute);

} // namespace zenlark::runner
