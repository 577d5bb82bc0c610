/*
 * HTTP handlers for a tenant's network connectors: storing and removing the sealed key, probing a
 * server URL before saving, listing a saved connector's tools and calling one. Each handler checks
 * the body member by member and returns the first 400 it meets, then hands off to Connector or
 * probe_tools. mcp::Failure values become plain-text errors with their status, and JSON results
 * are shaped by answer. The key routes first check that the tool exists and is mcp_sse.
 */
#include "areas/tools/mcp_routes.hpp"

#include "api/body.hpp"
#include "areas/tools/connector.hpp"
#include "areas/tools/keys.hpp"
#include "areas/tools/table.hpp"
#include "util/crypto.hpp"
#include "util/secret_box.hpp"

namespace zenlark::areas::tools {

using namespace api;
using json = nlohmann::json;

namespace {
// Measured with character_count, so the limit counts characters rather than bytes.
constexpr size_t max_key_characters = 8192;

// A 204 has no body, so the content type is cleared too.
http::Response no_content() {
    http::Response response;
    response.status = 204;
    response.content_type.clear();
    return response;
}

http::Response failure_response(const mcp::Failure& failure) {
    return http::text_error(failure.status, failure.message);
}

// shape turns a successful JSON result into the reply body; a failure becomes a text error with
// its own status.
template <class Answer> http::Response answer(const mcp::Result<json>& result, Answer shape) {
    if (const auto* failure = std::get_if<mcp::Failure>(&result))
        return failure_response(*failure);
    return http::json_data(shape(std::get<json>(result)));
}

json tools_reply(const json& tools) {
    return {{"tools", tools}};
}

// A text member, or nothing when absent; a 400 naming it when it is there
// but is not text of 1 to `most` characters.
std::variant<std::string, http::Response> text_member(const json& body, const char* name,
                                                      size_t most) {
    // An explicit empty string is refused below, so an empty return always means the member was
    // absent or null. For example, "apiKey": "" gives a 400, while "apiKey": null gives empty
    // text, which put_key turns into "apiKey is required".
    if (!body.contains(name) || body[name].is_null())
        return std::string{};
    if (!body[name].is_string() || body[name].get_ref<const std::string&>().empty() ||
        character_count(body[name].get<std::string>()) > most)
        return http::text_error(400, std::string(name) + " must be text of 1 to " +
                                         std::to_string(most) + " characters");
    return body[name].get<std::string>();
}

// The tool must be one of the tenant's network connectors.
std::optional<http::Response> check_network_tool(Context& ctx, const std::string& id) {
    // Only reads the row; Connector::load makes the same type check for the list and call routes.
    auto tool = ctx.store.read(
        [&](store::Database& db) { return store::find_record(db, table(), ctx.tenant_id(), id); });
    if (!tool)
        return http::text_error(404, "Tool not found");
    if ((*tool)["tool_type"] != "mcp_sse")
        return http::text_error(400, "This tool is not a network MCP connector");
    return std::nullopt;
}

http::Response put_key(const http::Request& request, Context& ctx) {
    const auto& id = request.param("id");
    if (auto refusal = check_network_tool(ctx, id))
        return *refusal;
    auto parsed = http::parse_json_object(request);
    if (auto* failure = std::get_if<http::Response>(&parsed))
        return *failure;
    auto key = text_member(std::get<json>(parsed), "apiKey", max_key_characters);
    if (auto* failure = std::get_if<http::Response>(&key))
        return *failure;
    if (std::get<std::string>(key).empty())
        return http::text_error(400, "apiKey is required");
    // The secret is checked after the body, so a malformed request gets its 400 before this 503.
    if (!ctx.settings.secret_key)
        return http::text_error(
            503, "Connector keys cannot be stored: the Gateway has no secret key. Set "
                 "\"secret_key\" in the Gateway's settings.json (base64 of 32 random bytes, "
                 "e.g. from `openssl rand -base64 32`) or the ZENLARK_SECRET_KEY environment "
                 "variable, and restart the Gateway");
    // Sealed with the tool id, which Connector::load passes again to unseal.
    auto sealed = util::seal(*ctx.settings.secret_key, std::get<std::string>(key), id);
    // put_sealed_key upserts, so this replaces any key already stored.
    ctx.store.write([&](store::Database& db) { put_sealed_key(db, ctx.tenant_id(), id, sealed); });
    return no_content();
}

http::Response remove_key(const http::Request& request, Context& ctx) {
    const auto& id = request.param("id");
    if (auto refusal = check_network_tool(ctx, id))
        return *refusal;
    // Answers 204 whether or not a key was stored.
    ctx.store.write([&](store::Database& db) { delete_key(db, ctx.tenant_id(), id); });
    return no_content();
}

http::Response probe(const http::Request& request, Context& ctx) {
    auto parsed = http::parse_json_object(request);
    if (auto* failure = std::get_if<http::Response>(&parsed))
        return *failure;
    const auto& body = std::get<json>(parsed);
    // serverUrl is capped at 2048 characters; connector_target later expands api-template names
    // and applies the address rule.
    auto url = text_member(body, "serverUrl", 2048);
    if (auto* failure = std::get_if<http::Response>(&url))
        return *failure;
    if (std::get<std::string>(url).empty())
        return http::text_error(400, "serverUrl is required");
    // The key is optional for a probe; empty text connects without one.
    auto key = text_member(body, "apiKey", max_key_characters);
    if (auto* failure = std::get_if<http::Response>(&key))
        return *failure;
    // A missing env becomes an empty object, and a present one must pass the text-map check.
    json env = body.contains("env") ? body["env"] : json::object();
    if (auto fault = store::check_text_map("env", env))
        return http::text_error(400, *fault);
    // A probe has no tool id, so it writes no audit row and keeps no session.
    return answer(probe_tools(ctx.settings, std::get<std::string>(url),
                              std::get<std::string>(std::move(key)), env),
                  tools_reply);
}

http::Response list_tools(const http::Request& request, Context& ctx) {
    auto connector = Connector::load(ctx.store, ctx.settings, ctx.tenant_id(), request.param("id"));
    if (auto* failure = std::get_if<mcp::Failure>(&connector))
        return failure_response(*failure);
    return answer(std::get<Connector>(connector).list_tools(), tools_reply);
}

http::Response call_tool(const http::Request& request, Context& ctx) {
    auto parsed = http::parse_json_object(request);
    if (auto* failure = std::get_if<http::Response>(&parsed))
        return *failure;
    auto& body = std::get<json>(parsed);
    auto name = text_member(body, "name", 255);
    if (auto* failure = std::get_if<http::Response>(&name))
        return *failure;
    if (std::get<std::string>(name).empty())
        return http::text_error(400, "name is required");
    // The arguments are moved out of the parsed body, and a missing member becomes an empty
    // object.
    json arguments = body.contains("arguments") ? std::move(body["arguments"]) : json::object();
    if (!arguments.is_object())
        return http::text_error(400, "arguments must be an object");
    // The connector is loaded after the body checks, so a bad body gets a 400 before a missing
    // tool's 404.
    auto connector = Connector::load(ctx.store, ctx.settings, ctx.tenant_id(), request.param("id"));
    if (auto* failure = std::get_if<mcp::Failure>(&connector))
        return failure_response(*failure);
    // Each HTTP call gets source "api" and a fresh request id, which call_tool records in the
    // audit row.
    ToolCaller caller{ctx.tenant_id(), ctx.principal->user_id, "api", util::uuid_v4()};
    // The identity shape returns the tool's result unwrapped, unlike the tools reply.
    return answer(std::get<Connector>(connector).call_tool(
                      ctx.store, caller, std::get<std::string>(name), std::move(arguments)),
                  [](const json& result) { return result; });
}
} // namespace

// Every route needs tenant access; {id} is the tool id that the handlers read with request.param.
void register_connector_routes(Router& router) {
    router.add("PUT", "/tools/{id}/mcp/key", Access::Tenant, put_key);
    router.add("DELETE", "/tools/{id}/mcp/key", Access::Tenant, remove_key);
    router.add("POST", "/tools/mcp/probe", Access::Tenant, probe);
    router.add("GET", "/tools/{id}/mcp/tools", Access::Tenant, list_tools);
    router.add("POST", "/tools/{id}/mcp/call", Access::Tenant, call_tool);
}

} // namespace zenlark::areas::tools
