/*
 * Declares the tools table spec and the rules for its writable columns. tool_types both feeds the
 * toolType check and backs the registry route, and two validators check the config and permissions
 * JSON. Columns given a request member and a Need are checked with the rule next to them. Columns
 * listed with only a name and type carry no member check in this spec.
 */
#include "areas/tools/table.hpp"

#include <algorithm>
#include <regex>

namespace zenlark::areas::tools {

using json = nlohmann::json;
using store::ColumnType;
using store::Need;

// The shared schema's connector types, plus "custom", which the interface's
// connector dialog can send for a hand-made connector.
const std::vector<ToolType>& tool_types() {
    // The order here is the order the registry route returns.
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

namespace {
// Only called while the table spec static is built, so the list is made once.
std::vector<std::string> type_names() {
    std::vector<std::string> names;
    for (const auto& type : tool_types())
        names.push_back(type.type);
    return names;
}

// Checks only the members that are present and allows any others; it returns the first problem,
// prefixed with the member path.
std::optional<std::string> check_config(const std::string& member, const json& value) {
    if (!value.is_object())
        return member + " must be an object";
    if (value.contains("serverUrl")) {
        // Or a catalogue entry whose URL the Gateway fills in.
        static const std::regex url(
            R"(^((https?|wss?)://[^\s/?#]+[^\s]*|api-template:[a-z0-9][a-z0-9-]*)$)",
            std::regex::icase);
        // Accepts http, https, ws or wss followed by "://", a host part with no whitespace, '/',
        // '?' or '#', then any non-whitespace. It also accepts "api-template:" with a slug that
        // starts with a letter or digit. icase makes the scheme and slug match in any letter case.
        if (!value["serverUrl"].is_string() ||
            !std::regex_match(value["serverUrl"].get_ref<const std::string&>(), url))
            return member + ".serverUrl must be a URL";
    }
    // command is only type-checked, so empty text passes.
    if (value.contains("command") && !value["command"].is_string())
        return member + ".command must be text";
    if (value.contains("args"))
        if (auto failure = store::check_text_array(member + ".args", value["args"]))
            return failure;
    // env and headers must both be maps of text to text.
    for (auto map : {"env", "headers"})
        if (value.contains(map))
            if (auto failure = store::check_text_map(member + "." + map, value[map]))
                return failure;
    return std::nullopt;
}

std::optional<std::string> check_permissions(const std::string& member, const json& value) {
    if (!value.is_object())
        return member + " must be an object";
    // Each key is a tool name, and its value must be one of the four strings; an empty object
    // passes. For the member permissions, {"search": "maybe"} gives "permissions.search must be
    // one of auto, allow, ask, deny".
    for (const auto& [tool, permission] : value.items()) {
        static const std::vector<std::string> allowed = {"auto", "allow", "ask", "deny"};
        if (!permission.is_string() || std::find(allowed.begin(), allowed.end(),
                                                 permission.get<std::string>()) == allowed.end())
            return member + "." + tool + " must be one of auto, allow, ask, deny";
    }
    return std::nullopt;
}

} // namespace

// config and permissions are not read by the interface, so they go out as JSON.
const store::TableSpec& table() {
    // name must be 1 to 255 characters and icon 0 to 50 characters. toolType must be one of the
    // tool_types names, and config and permissions are checked by the validators above.
    static const store::TableSpec spec{
        "tools",
        {{"id", ColumnType::Text},
         {"tenant_id", ColumnType::Text},
         {"name", ColumnType::Text, "name", Need::Required, store::text(1, 255)},
         {"tool_type", ColumnType::Text, "toolType", Need::Required, store::one_of(type_names())},
         {"icon", ColumnType::Text, "icon", Need::Nullable, store::text(0, 50)},
         {"config", ColumnType::Json, "config", Need::Optional, store::json_value(check_config)},
         {"permissions", ColumnType::Json, "permissions", Need::Optional,
          store::json_value(check_permissions)},
         {"status", ColumnType::Text},
         {"catalogue_slug", ColumnType::Text},
         {"last_tested_at", ColumnType::Text},
         {"created_at", ColumnType::Text},
         {"updated_at", ColumnType::Text}}};
    return spec;
}

} // namespace zenlark::areas::tools
