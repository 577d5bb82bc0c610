/*
 * Turns a stored network-connector tool record into a Connector that can reach its MCP server.
 * load reads the tool row and its sealed key in one store read and opens the key with the
 * Gateway's secret. It then resolves the URL, filling a catalogue template from env, into a target
 * under the address rule, and hashes everything the session depends on into a cache key.
 * list_tools and call_tool go through the shared SessionCache under that key. call_tool also
 * screens the arguments and result and writes an audit row. probe_tools builds the same kind of
 * target but uses a one-off Session.
 */
#include "areas/tools/connector.hpp"

#include "areas/marketplace/url_template.hpp"
#include "areas/tools/keys.hpp"
#include "areas/tools/table.hpp"
#include "governance/tool_audit.hpp"
#include "mcp/session_cache.hpp"
#include "util/crypto.hpp"
#include "util/secret_box.hpp"

namespace zenlark::areas::tools {

using json = nlohmann::json;

namespace {
// Carries the tool row and its sealed key, which is nullopt when none is stored, out of the read
// lambda together.
struct Record {
    json tool;
    std::optional<std::string> sealed_key;
};

// Returns empty text when object is not an object, lacks the member, or holds a non-string there,
// so callers cannot tell absent from empty.
std::string text_member(const json& object, const char* name) {
    return object.is_object() && object.contains(name) && object[name].is_string()
               ? object[name].get<std::string>()
               : std::string{};
}

// A connector with no stored key gets an empty key. A stored key fails with 500 either when no
// secret_key is configured or when unseal returns nothing. The tool id must match the one put_key
// sealed with.
mcp::Result<std::string> open_key(const Settings& settings, const std::string& tool_id,
                                  const std::optional<std::string>& sealed) {
    if (!sealed)
        return std::string{};
    if (!settings.secret_key)
        return mcp::Failure{500, "A key is stored for this connector, but the Gateway has no "
                                 "secret_key to open it with; restore the setting"};
    auto key = util::unseal(*settings.secret_key, *sealed, tool_id);
    if (!key)
        return mcp::Failure{500, "The connector's stored key cannot be decrypted: the Gateway's "
                                 "secret_key has changed since it was stored. Store the key again"};
    return std::move(*key);
}

// Sets the audit outcome: a 422 failure, which is how screen refusals are returned, is "blocked";
// any other failure is "failed". A JSON result whose isError is boolean true is "tool_error";
// anything else is "success".
std::string outcome_of(const mcp::Result<json>& result) {
    if (const auto* failure = std::get_if<mcp::Failure>(&result))
        return failure->status == 422 ? "blocked" : "failed";
    return std::get<json>(result)["isError"] == true ? "tool_error" : "success";
}
} // namespace

mcp::Result<mcp::Target> connector_target(const Settings& settings, const std::string& server_url,
                                          const json& env, std::string api_key) {
    std::string url = server_url;
    // Uses rfind at position 0 as a starts-with test. Only the part after the prefix goes to
    // resolve_url_template, and its failure is returned unchanged.
    if (url.rfind(marketplace::template_prefix, 0) == 0) {
        auto resolved =
            marketplace::resolve_url_template(url.substr(marketplace::template_prefix.size()), env);
        if (auto* failure = std::get_if<mcp::Failure>(&resolved))
            return *failure;
        url = std::get<std::string>(resolved);
    }
    // Private addresses are reachable only when mcp_allow_private_addresses is set; otherwise
    // target_of gets PublicOnly.
    auto scope = settings.mcp_allow_private_addresses ? chat::AddressScope::Any
                                                      : chat::AddressScope::PublicOnly;
    return mcp::target_of(url, std::move(api_key), scope);
}

mcp::Result<Connector> Connector::load(store::Store& store, const Settings& settings,
                                       const std::string& tenant_id, const std::string& tool_id) {
    // The tool row and its key are read inside one store.read, so both come from the same read.
    auto record = store.read([&](store::Database& db) -> std::optional<Record> {
        auto tool = store::find_record(db, table(), tenant_id, tool_id);
        if (!tool)
            return std::nullopt;
        return Record{std::move(*tool), sealed_key(db, tenant_id, tool_id)};
    });
    if (!record)
        return mcp::Failure{404, "Tool not found"};
    // Any tool_type other than the string "mcp_sse" is refused before the key is opened or a URL
    // resolved.
    if (record->tool["tool_type"] != "mcp_sse")
        return mcp::Failure{400, "This tool is not a network MCP connector"};
    const auto& config = record->tool["config"];
    auto server_url = text_member(config, "serverUrl");
    if (server_url.empty())
        return mcp::Failure{400, "This connector has no server URL"};
    // The key is opened before the target is built, so a key that cannot be opened fails the load
    // even when the URL is valid.
    auto key = open_key(settings, tool_id, record->sealed_key);
    if (auto* failure = std::get_if<mcp::Failure>(&key))
        return *failure;
    // A config without env resolves templates against an empty object.
    auto env = config.is_object() && config.contains("env") ? config["env"] : json::object();
    auto target = connector_target(settings, server_url, env, std::get<std::string>(key));
    if (auto* failure = std::get_if<mcp::Failure>(&target))
        return *failure;

    Connector connector;
    connector.m_id = tool_id;
    connector.m_name = record->tool["name"].get<std::string>();
    connector.m_target = std::get<mcp::Target>(std::move(target));
    connector.m_timeout = std::chrono::seconds(settings.mcp_timeout_seconds);
    // Everything the session depends on, so that a changed URL, key or rule
    // opens a new one.
    connector.m_cache_key =
        util::sha256_hex(tenant_id + '\n' + tool_id + '\n' + server_url + '\n' + env.dump() + '\n' +
                         connector.m_target.api_key + '\n' +
                         (settings.mcp_allow_private_addresses ? "any" : "public") + '\n' +
                         std::to_string(settings.mcp_timeout_seconds));
    // The hashed cache key joins the tenant, tool, URL, env, key, address rule and timeout with
    // newlines. Changing any of these yields a different cache key, so the cached session is not
    // reused.
    return connector;
}

// Reuses the session cached under m_cache_key, or lets SessionCache open one with m_target and
// m_timeout.
mcp::Result<json> Connector::list_tools() const {
    return mcp::SessionCache::shared().with_session(
        m_cache_key, m_target, m_timeout,
        [](mcp::Session& session) { return session.list_tools(); });
}

mcp::Result<json> Connector::call_tool(store::Store& store, const ToolCaller& caller,
                                       const std::string& tool, json arguments) const {
    // The clock starts before screening, so the audited duration covers the screening, the remote
    // call and the result screening.
    auto started = std::chrono::steady_clock::now();
    ToolScreen screen(store, caller);
    // The lambda is run at once so that every early return, refusals included, still reaches the
    // audit write below.
    mcp::Result<json> result = [&]() -> mcp::Result<json> {
        // Arguments are screened before any network call; a refusal becomes 422 and the server is
        // never contacted.
        if (auto refusal = screen.arguments(arguments))
            return mcp::Failure{422, *refusal};
        auto answer = mcp::SessionCache::shared().with_session(
            m_cache_key, m_target, m_timeout,
            [&](mcp::Session& session) { return session.call_tool(tool, arguments); });
        // Only a JSON answer is screened; a failure from the session passes through unchanged.
        if (auto* value = std::get_if<json>(&answer))
            if (auto refusal = screen.result(*value))
                return mcp::Failure{422, *refusal};
        return answer;
    }();
    governance::ToolCallRecord audit{caller.tenant_id,
                                     caller.user_id,
                                     m_id,
                                     tool,
                                     caller.source,
                                     caller.request_id,
                                     outcome_of(result),
                                     std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - started)
                                         .count()};
    // The audit row is written in its own store write after the call, and the result is returned
    // whatever it was.
    store.write([&](store::Database& db) { governance::record_tool_call(db, audit); });
    return result;
}

// Builds the target exactly as load does, but with no tool row or stored key; the Session is
// local, so it closes when this returns and nothing is cached.
mcp::Result<json> probe_tools(const Settings& settings, const std::string& server_url,
                              std::string api_key, const json& env) {
    auto target = connector_target(settings, server_url, env, std::move(api_key));
    if (auto* failure = std::get_if<mcp::Failure>(&target))
        return *failure;
    mcp::Session session(std::get<mcp::Target>(std::move(target)),
                         std::chrono::seconds(settings.mcp_timeout_seconds));
    return session.list_tools();
}

} // namespace zenlark::areas::tools
