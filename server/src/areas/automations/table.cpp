#include "areas/automations/table.hpp"

#include "areas/approvals/channels.hpp"

namespace zenlark::areas::automations {

using json = nlohmann::json;
using store::ColumnType;
using store::Need;

namespace {
const std::vector<std::string> statuses = {"active", "paused"};

} // namespace

// The interface parses tools and channels from text; skills it does not read,
// so it goes out as JSON.
const store::TableSpec& table() {
    static const store::TableSpec spec{
        "automations",
        {{"id", ColumnType::Text},
         {"tenant_id", ColumnType::Text},
         {"name", ColumnType::Text, "name", Need::Required, store::text(1, 255)},
         {"description", ColumnType::Text, "description", Need::Nullable, store::text(0, 2000)},
         {"icon", ColumnType::Text, "icon", Need::Nullable, store::text(0, 50)},
         {"system_prompt", ColumnType::Text, "systemPrompt", Need::Required, store::text(1, 50000)},
         {"tools", ColumnType::JsonText, "tools", Need::Optional, store::text_array()},
         {"skills", ColumnType::Json, "skills", Need::Optional, store::text_array()},
         {"channels", ColumnType::JsonText, "channels", Need::Optional,
          store::json_value(approvals::check_channels)},
         {"model_preference", ColumnType::Text, "modelPreference", Need::Nullable,
          store::text(0, 100)},
         {"schedule_cron", ColumnType::Text, "scheduleCron", Need::Required, store::cron()},
         {"schedule_timezone", ColumnType::Text, "scheduleTimezone", Need::Optional,
          store::time_zone()},
         // A create may carry the status the editor shows, so "Active" there runs.
         {"status", ColumnType::Text, "status", Need::Optional, store::one_of(statuses)},
         // Set only by a pack install, which finds its automations again by it.
         {"slug", ColumnType::Text},
         {"last_run_at", ColumnType::Text},
         {"last_run_status", ColumnType::Text},
         {"created_at", ColumnType::Text},
         {"updated_at", ColumnType::Text}}};
    return spec;
}

} // namespace zenlark::areas::automations
