#include "api/library.hpp"
#include "runner/runs.hpp"
#include "store/runs.hpp"
#include "util/crypto.hpp"

namespace zenlark::api {

using json = nlohmann::json;
using store::ColumnType;

namespace {

const store::TableSpec& spec() {
    static const store::TableSpec table{"assistants",
                                        {{"id", ColumnType::Text},
                                         {"tenant_id", ColumnType::Text},
                                         {"name", ColumnType::Text},
                                         {"description", ColumnType::Text},
                                         {"icon", ColumnType::Text},
                                         {"system_prompt", ColumnType::Text},
                                         {"tools", ColumnType::Text},
                                         {"skills", ColumnType::Text},
                                         {"model_preference", ColumnType::Text},
                                         {"status", ColumnType::Text},
                                         {"trigger_type", ColumnType::Text},
                                         {"trigger_config", ColumnType::Text},
                                         {"last_run_at", ColumnType::Text},
                                         {"last_run_status", ColumnType::Text},
                                         {"created_at", ColumnType::Text},
                                         {"updated_at", ColumnType::Text}}};
    return table;
}

// The shared schema names manual, event and polling; the editor also sends
// email, webhook and schedule, and both sets are served.
const std::vector<std::string> trigger_types = {"manual", "event",   "polling",
                                                "email",  "webhook", "schedule"};

const LibraryKind& kind() {
    static const LibraryKind assistants{
        spec(), "Assistant",
        [](BodyReader& body) {
            body.text("name", "name", 1, 255, Need::Required)
                .text("description", "description", 0, 2000, Need::Nullable)
                .text("icon", "icon", 0, 50, Need::Nullable)
                .text("systemPrompt", "system_prompt", 1, 50000, Need::Required)
                .text_array("tools", "tools", Need::Optional)
                .text_array("skills", "skills", Need::Optional)
                .text("modelPreference", "model_preference", 0, 100, Need::Nullable)
                .one_of("triggerType", "trigger_type", trigger_types, Need::Optional)
                .json_value("triggerConfig", "trigger_config", Need::Optional,
                            [](const json& value) -> std::optional<std::string> {
                                if (auto failure = check_any_object("triggerConfig", value))
                                    return failure;
                                if (value.contains("secret") && !value["secret"].is_string() &&
                                    !value["secret"].is_null())
                                    return "triggerConfig.secret must be text";
                                return std::nullopt;
                            });
        },
        [](store::Database& db, const std::string& tenant_id, const std::string& id) {
            store::delete_runs(db, tenant_id, "assistant", id);
        }};
    return assistants;
}

http::Response run(const http::Request& request, Context& ctx) {
    std::string input;
    // The editor posts {}; other callers may post {"input": "..."} or nothing.
    if (!request.body.empty()) {
        auto parsed = http::parse_json_object(request);
        if (auto* failure = std::get_if<http::Response>(&parsed))
            return *failure;
        const auto& body = std::get<json>(parsed);
        if (body.contains("input") && !body["input"].is_null()) {
            if (!body["input"].is_string() ||
                character_count(body["input"].get_ref<const std::string&>()) > 50000)
                return http::text_error(400, "input must be text of up to 50000 characters");
            input = body["input"].get<std::string>();
        }
    }
    auto run =
        runner::execute_run(ctx.store, ctx.settings,
                            {runner::ParentKind::Assistant, ctx.tenant_id(), ctx.principal->user_id,
                             request.param("id"), "manual", std::nullopt, input});
    if (!run)
        return not_found(kind());
    return http::json_data(runner::run_reply(*run));
}

// Webhooks carry no API key: the assistant's id names the tenant, and its
// secret, when set, must come with the post.
http::Response webhook(const http::Request& request, Context& ctx) {
    struct Target {
        std::string tenant_id, status, trigger_type;
        json trigger_config;
    };
    auto target = ctx.store.read([&](store::Database& db) -> std::optional<Target> {
        auto stmt = db.prepare(
            "SELECT tenant_id, status, trigger_type, trigger_config FROM assistants WHERE id = ?");
        stmt.bind(1, request.param("id"));
        if (!stmt.step())
            return std::nullopt;
        return Target{stmt.text(0), stmt.text(1), stmt.text(2),
                      json::parse(stmt.text(3), nullptr, false)};
    });
    if (!target || target->trigger_type != "webhook")
        return http::text_error(404, "Assistant not found");
    std::string secret;
    if (target->trigger_config.is_object() && target->trigger_config.contains("secret") &&
        target->trigger_config["secret"].is_string())
        secret = target->trigger_config["secret"].get<std::string>();
    if (!secret.empty()) {
        auto token = request.query_value("token");
        if (token.empty())
            token = request.header("X-Zenlark-Token");
        if (!util::constant_time_equal(util::sha256_hex(token), util::sha256_hex(secret)))
            return http::text_error(401, "Invalid webhook token");
    }
    if (target->status != "active")
        return http::text_error(409, "Assistant is not active");

    std::string input = request.body;
    auto body = json::parse(request.body, nullptr, false);
    if (body.is_object() && body.contains("input") && body["input"].is_string())
        input = body["input"].get<std::string>();
    if (character_count(input) > 50000)
        return http::text_error(400, "input must be text of up to 50000 characters");
    auto run = runner::execute_run(
        ctx.store, ctx.settings,
        {runner::ParentKind::Assistant, target->tenant_id, "", request.param("id"), "webhook",
         request.remote_address.empty() ? std::nullopt : std::optional(request.remote_address),
         input});
    if (!run)
        return http::text_error(404, "Assistant not found");
    return http::json_data(runner::run_reply(*run));
}

} // namespace

void register_assistants(Router& router) {
    register_runnable_routes(router, "/assistants", kind, "assistant", run);
    router.add("POST", "/webhooks/assistant/{id}", Access::Public, webhook);
}

} // namespace zenlark::api
