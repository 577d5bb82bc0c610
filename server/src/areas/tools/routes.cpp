/*
 * Registers the /tools routes: generic list, create, get, update and delete through a RecordKind
 * for the tools table, a list of connector types, a configuration check, and the MCP connector
 * routes. The lambdas given to RecordKind link tool records to connector_keys: one deletes a
 * tool's stored key, and the other marks a record with has_key.
 */
#include "api/record_routes.hpp"
#include "areas/tools/keys.hpp"
#include "areas/tools/mcp_routes.hpp"
#include "areas/tools/table.hpp"
#include "util/time.hpp"

namespace zenlark::areas {

using namespace api;
using json = nlohmann::json;

namespace {

// Built once, on the first call; every generic route handler below shares it.
const RecordKind& kind() {
    static const RecordKind record_kind{
        tools::table(),
        "Tool",
        [](store::Database& db, const std::string& tenant_id, const std::string& id) {
            // Removes the stored key for the same tenant and tool id, so it does not outlive the
            // tool.
            tools::delete_key(db, tenant_id, id);
        },
        {},
        [](store::Database& db, const std::string& tenant_id, json& record) {
            // Only whether a key exists is added to the record; the sealed text is never put in
            // it.
            record["has_key"] =
                tools::sealed_key(db, tenant_id, record["id"].get<std::string>()).has_value();
        }};
    return record_kind;
}

// Lists the types in tool_types order, with their display name and transport.
http::Response registry(const http::Request&, Context&) {
    auto list = json::array();
    for (const auto& type : tools::tool_types())
        list.push_back(
            {{"tool_type", type.type}, {"name", type.name}, {"transport", type.transport}});
    return http::json_data(list);
}

// A connector's connection details live with the desktop app, so the Gateway
// can only say whether what it holds is enough to reach the server. It never
// connects anywhere on a caller's behalf.
http::Response test(const http::Request& request, Context& ctx) {
    // Stamps last_tested_at and reads the row back in one write, so tested_at in the reply is the
    // value just written; a failed update means no such tool, which becomes a 404.
    auto record = ctx.store.write([&](store::Database& db) -> std::optional<json> {
        if (!store::update_record(db, tools::table(), ctx.tenant_id(), request.param("id"),
                                  {{"last_tested_at", util::now_iso()}}))
            return std::nullopt;
        return store::find_record(db, tools::table(), ctx.tenant_id(), request.param("id"));
    });
    if (!record)
        return not_found(kind());
    const auto& config = (*record)["config"];
    auto type = (*record)["tool_type"].get<std::string>();
    bool ok = false;
    std::string message;
    // The checks run in order, and the first that fails sets the message. For example, an
    // mcp_stdio tool with a catalogue_slug but no command passes, while an mcp_sse tool without
    // serverUrl does not.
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
    // status is echoed from the stored row; this check does not change it.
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
    // Adds the connector key, probe, list and call routes under the same /tools prefix.
    tools::register_connector_routes(router);
}

} // namespace zenlark::areas
