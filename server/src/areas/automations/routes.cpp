#include "api/library.hpp"
#include "runner/runs.hpp"
#include "store/runs.hpp"

namespace zenlark::api {

using json = nlohmann::json;
using store::ColumnType;

namespace {

const store::TableSpec& spec() {
    static const store::TableSpec table{"automations",
                                        {{"id", ColumnType::Text},
                                         {"tenant_id", ColumnType::Text},
                                         {"name", ColumnType::Text},
                                         {"description", ColumnType::Text},
                                         {"icon", ColumnType::Text},
                                         {"system_prompt", ColumnType::Text},
                                         {"tools", ColumnType::Text},
                                         {"skills", ColumnType::Text},
                                         {"channels", ColumnType::Text},
                                         {"model_preference", ColumnType::Text},
                                         {"schedule_cron", ColumnType::Text},
                                         {"schedule_timezone", ColumnType::Text},
                                         {"status", ColumnType::Text},
                                         {"last_run_at", ColumnType::Text},
                                         {"last_run_status", ColumnType::Text},
                                         {"created_at", ColumnType::Text},
                                         {"updated_at", ColumnType::Text}}};
    return table;
}

std::optional<std::string> check_channels(const json& value) {
    if (!value.is_array())
        return "channels must be an array of objects with text type, id and name";
    for (size_t i = 0; i < value.size(); ++i) {
        const auto& channel = value[i];
        for (auto member : {"type", "id", "name"})
            if (!channel.is_object() || !channel.contains(member) || !channel[member].is_string())
                return "channels[" + std::to_string(i) + "]." + member + " must be text";
    }
    return std::nullopt;
}

const LibraryKind& kind() {
    static const LibraryKind automations{
        spec(), "Automation",
        [](BodyReader& body) {
            body.text("name", "name", 1, 255, Need::Required)
                .text("description", "description", 0, 2000, Need::Nullable)
                .text("icon", "icon", 0, 50, Need::Nullable)
                .text("systemPrompt", "system_prompt", 1, 50000, Need::Required)
                .text_array("tools", "tools", Need::Optional)
                .text_array("skills", "skills", Need::Optional)
                .json_value("channels", "channels", Need::Optional, check_channels)
                .text("modelPreference", "model_preference", 0, 100, Need::Nullable)
                .cron("scheduleCron", "schedule_cron", Need::Required)
                .text("scheduleTimezone", "schedule_timezone", 0, 50, Need::Optional);
        },
        [](store::Database& db, const std::string& tenant_id, const std::string& id) {
            store::delete_runs(db, tenant_id, "automation", id);
        }};
    return automations;
}

http::Response run(const http::Request& request, Context& ctx) {
    auto run = runner::execute_run(ctx.store, ctx.settings,
                                   {runner::ParentKind::Automation, ctx.tenant_id(),
                                    ctx.principal->user_id, request.param("id"), "manual",
                                    std::nullopt, ""});
    if (!run)
        return not_found(kind());
    return http::json_data(runner::run_reply(*run));
}

} // namespace

void register_automations(Router& router) {
    register_runnable_routes(router, "/automations", kind, "automation", run);
}

} // namespace zenlark::api
