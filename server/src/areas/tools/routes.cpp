#include "api/library.hpp"
#include "util/time.hpp"

#include <regex>

namespace zenlark::api {

using json = nlohmann::json;
using store::ColumnType;

namespace {

const store::TableSpec& spec() {
    static const store::TableSpec table{"tools",
                                        {{"id", ColumnType::Text},
                                         {"tenant_id", ColumnType::Text},
                                         {"name", ColumnType::Text},
                                         {"tool_type", ColumnType::Text},
                                         {"icon", ColumnType::Text},
                                         {"config", ColumnType::Text},
                                         {"permissions", ColumnType::Text},
                                         {"status", ColumnType::Text},
                                         {"catalogue_slug", ColumnType::Text},
                                         {"last_tested_at", ColumnType::Text},
                                         {"created_at", ColumnType::Text},
                                         {"updated_at", ColumnType::Text}}};
    return table;
}

struct ToolType {
    std::string type, name, transport;
};

// The shared schema's connector types, plus "custom", which the interface's
// connector dialog can send for a hand-made connector.
const std::vector<ToolType>& tool_types() {
    static const std::vector<ToolType> types = {
        {"slack", "Slack", "stdio"},
        {"notion", "Notion", "stdio"},
        {"figma", "Figma", "stdio"},
        {"linear", "Linear", "stdio"},
        {"salesforce", "Salesforce", "stdio"},
        {"google_workspace", "Google Workspace", "stdio"},
        {"jira", "Jira", "stdio"},
        {"github", "GitHub", "stdio"},
        {"database", "Database", "stdio"},
        {"mcp_sse", "MCP Server (SSE)", "sse"},
        {"mcp_stdio", "MCP Server (Stdio)", "stdio"},
        {"custom", "Custom", "stdio"},
    };
    return types;
}

std::vector<std::string> type_names() {
    std::vector<std::string> names;
    for (const auto& type : tool_types())
        names.push_back(type.type);
    return names;
}

std::optional<std::string> check_config(const json& value) {
    if (!value.is_object())
        return "config must be an object";
    if (value.contains("serverUrl")) {
        static const std::regex url(R"(^(https?|wss?)://[^\s/?#]+[^\s]*$)", std::regex::icase);
        if (!value["serverUrl"].is_string() ||
            !std::regex_match(value["serverUrl"].get_ref<const std::string&>(), url))
            return "config.serverUrl must be a URL";
    }
    if (value.contains("command") && !value["command"].is_string())
        return "config.command must be text";
    if (value.contains("args"))
        if (auto failure = check_text_array("config.args", value["args"]))
            return failure;
    for (auto map : {"env", "headers"})
        if (value.contains(map))
            if (auto failure = check_text_map(std::string("config.") + map, value[map]))
                return failure;
    return std::nullopt;
}

std::optional<std::string> check_permissions(const json& value) {
    if (!value.is_object())
        return "permissions must be an object";
    for (const auto& [tool, permission] : value.items()) {
        static const std::vector<std::string> allowed = {"auto", "allow", "ask", "deny"};
        if (!permission.is_string() || std::find(allowed.begin(), allowed.end(),
                                                 permission.get<std::string>()) == allowed.end())
            return "permissions." + tool + " must be one of auto, allow, ask, deny";
    }
    return std::nullopt;
}

const LibraryKind& kind() {
    static const LibraryKind tools{
        spec(), "Tool", [](BodyReader& body) {
            body.text("name", "name", 1, 255, Need::Required)
                .one_of("toolType", "tool_type", type_names(), Need::Required)
                .text("icon", "icon", 0, 50, Need::Nullable)
                .json_value("config", "config", Need::Optional, check_config)
                .json_value("permissions", "permissions", Need::Optional, check_permissions);
        }};
    return tools;
}

http::Response registry(const http::Request&, Context&) {
    auto list = json::array();
    for (const auto& type : tool_types())
        list.push_back(
            {{"tool_type", type.type}, {"name", type.name}, {"transport", type.transport}});
    return http::json_data(list);
}

// A connector's connection details live with the desktop app, so the Gateway
// can only say whether what it holds is enough to reach the server. It never
// connects anywhere on a caller's behalf.
http::Response test(const http::Request& request, Context& ctx) {
    auto record = ctx.store.write([&](store::Database& db) -> std::optional<json> {
        if (!store::update_record(db, spec(), ctx.tenant_id(), request.param("id"),
                                  {{"last_tested_at", util::now_iso()}}))
            return std::nullopt;
        return store::find_record(db, spec(), ctx.tenant_id(), request.param("id"));
    });
    if (!record)
        return not_found(kind());
    auto config = json::parse((*record)["config"].get<std::string>(), nullptr, false);
    auto type = (*record)["tool_type"].get<std::string>();
    bool ok = false;
    std::string message;
    if (!config.is_object())
        message = "The stored configuration is unreadable";
    else if (type == "mcp_sse" && !config.contains("serverUrl"))
        message = "No server URL is stored on the Gateway for this connector; the desktop app "
                  "keeps its connection details";
    else if (type != "mcp_sse" && !config.contains("command") &&
             (*record)["catalogue_slug"].is_null())
        message = "No server command is stored on the Gateway for this connector; the desktop app "
                  "keeps its connection details";
    else {
        ok = true;
        message = "The configuration is complete";
    }
    return http::json_data({{"ok", ok},
                            {"status", (*record)["status"]},
                            {"message", message},
                            {"tested_at", (*record)["last_tested_at"]}});
}

} // namespace

void register_tools(Router& router) {
    router.add("GET", "/tools", Access::Tenant,
               [](const http::Request&, Context& ctx) { return list_records(kind(), ctx); });
    router.add("GET", "/tools/registry", Access::Tenant, registry);
    router.add("POST", "/tools", Access::Tenant,
               [](const http::Request& r, Context& ctx) { return create_record(kind(), r, ctx); });
    router.add("GET", "/tools/{id}", Access::Tenant,
               [](const http::Request& r, Context& ctx) { return get_record(kind(), r, ctx); });
    router.add("PUT", "/tools/{id}", Access::Tenant,
               [](const http::Request& r, Context& ctx) { return update_record(kind(), r, ctx); });
    router.add("DELETE", "/tools/{id}", Access::Tenant,
               [](const http::Request& r, Context& ctx) { return delete_record(kind(), r, ctx); });
    router.add("POST", "/tools/{id}/test", Access::Tenant, test);
}

// The tool table, for installs from the server catalogue.
const store::TableSpec& tool_table() {
    return spec();
}

} // namespace zenlark::api
