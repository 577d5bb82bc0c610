#include "areas/assistants/table.hpp"

#include "areas/approvals/channels.hpp"

#include "runner/zoned_schedule.hpp"

namespace zenlark::areas::assistants {

using json = nlohmann::json;
using store::ColumnType;
using store::Need;

namespace {
// The shared schema names manual, event and polling; the editor also sends
// email, webhook and schedule, and both sets are served.
const std::vector<std::string> trigger_types = {"manual", "event",   "polling",
                                                "email",  "webhook", "schedule"};

const std::vector<std::string> statuses = {"active", "paused"};

// A scheduled assistant's `cron` and `timezone` are read by the cron runner,
// so one it could not read is refused here rather than never firing.
std::optional<std::string> check_trigger_config(const std::string& member, const json& value) {
    if (auto failure = store::check_any_object(member, value))
        return failure;
    if (value.contains("secret") && !value["secret"].is_string() && !value["secret"].is_null())
        return member + ".secret must be text";
    if (value.contains("cron") && (!value["cron"].is_string() ||
                                   !runner::CronSchedule::parse(value["cron"].get<std::string>())))
        return member + ".cron must be five cron fields";
    if (value.contains("timezone") && (!value["timezone"].is_string() ||
                                       !runner::find_zone(value["timezone"].get<std::string>())))
        return member + ".timezone must be a time zone name such as Europe/Berlin or UTC";
    return std::nullopt;
}
} // namespace

// The interface parses tools and trigger_config from text; skills it does not
// read, so it goes out as JSON.
const store::TableSpec& table() {
    static const store::TableSpec spec{
        "assistants",
        {{"id", ColumnType::Text},
         {"tenant_id", ColumnType::Text},
         {"name", ColumnType::Text, "name", Need::Required, store::text(1, 255)},
         {"description", ColumnType::Text, "description", Need::Nullable, store::text(0, 2000)},
         {"icon", ColumnType::Text, "icon", Need::Nullable, store::text(0, 50)},
         {"system_prompt", ColumnType::Text, "systemPrompt", Need::Required, store::text(1, 50000)},
         {"tools", ColumnType::JsonText, "tools", Need::Optional, store::text_array()},
         {"skills", ColumnType::Json, "skills", Need::Optional, store::text_array()},
         {"model_preference", ColumnType::Text, "modelPreference", Need::Nullable,
          store::text(0, 100)},
         // A create may carry the status the editor shows, so "Active" there runs.
         {"status", ColumnType::Text, "status", Need::Optional, store::one_of(statuses)},
         {"trigger_type", ColumnType::Text, "triggerType", Need::Optional,
          store::one_of(trigger_types)},
         {"trigger_config", ColumnType::JsonText, "triggerConfig", Need::Optional,
          store::json_value(check_trigger_config)},
         {"channels", ColumnType::JsonText, "channels", Need::Optional,
          store::json_value(approvals::check_channels)},
         {"last_run_at", ColumnType::Text},
         {"last_run_status", ColumnType::Text},
         {"created_at", ColumnType::Text},
         {"updated_at", ColumnType::Text}}};
    return spec;
}

std::optional<WebhookTarget> find_webhook_target(store::Database& db, const std::string& id) {
    auto stmt = db.prepare(
        "SELECT tenant_id, status, trigger_type, trigger_config FROM assistants WHERE id = ?");
    stmt.bind(1, id);
    if (!stmt.step())
        return std::nullopt;
    return WebhookTarget{stmt.text(0), stmt.text(1), stmt.text(2),
                         json::parse(stmt.text(3), nullptr, false)};
}

} // namespace zenlark::areas::assistants
