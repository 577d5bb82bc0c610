#include "mcp/session.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <optional>

namespace zenlark::mcp {

namespace net = boost::asio;
using json = nlohmann::json;

namespace {
constexpr const char* protocol_version = "2025-06-18";

json message(int64_t id, const std::string& method, json params) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}};
}

// The text of a JSON-RPC error, bounded: it reaches the caller as ours.
std::string error_text(const json& error) {
    std::string text =
        error["message"].is_string() ? error["message"].get<std::string>() : error.dump();
    return text.size() > 300 ? text.substr(0, 300) + "…" : text;
}

template <class T>
net::awaitable<void> settle_into(net::awaitable<Result<T>> operation,
                                 std::optional<Result<T>>& outcome, net::steady_timer& timer) {
    outcome = co_await std::move(operation);
    timer.cancel();
}
} // namespace

Session::Session(Target target, std::chrono::seconds timeout)
    : m_transport(m_ioc.get_executor(), std::move(target)), m_timeout(timeout) {}

Session::~Session() = default;

template <class T> Result<T> Session::run(net::awaitable<Result<T>> operation) {
    m_ioc.restart();
    std::optional<Result<T>> outcome;
    bool timed_out = false;
    net::steady_timer timer(m_ioc, m_timeout);
    timer.async_wait([&](boost::system::error_code ec) {
        if (!ec) {
            timed_out = true;
            m_transport.cancel();
        }
    });
    net::co_spawn(m_ioc, settle_into(std::move(operation), outcome, timer), net::detached);
    m_ioc.run();
    if (timed_out) {
        m_broken = true;
        return Failure{504, "The MCP server did not answer within " +
                                std::to_string(m_timeout.count()) + " s"};
    }
    if (std::holds_alternative<Failure>(*outcome))
        m_broken = true;
    return std::move(*outcome);
}

Result<bool> Session::initialize() {
    json params = {{"protocolVersion", protocol_version},
                   {"capabilities", json::object()},
                   {"clientInfo", {{"name", "zenlark-gateway"}, {"version", "1.0.0"}}}};
    auto answer = run(m_transport.request(message(m_next_id++, "initialize", std::move(params))));
    if (auto* failure = std::get_if<Failure>(&answer))
        return *failure;
    const auto& response = std::get<json>(answer);
    if (response.contains("error"))
        return Failure{502,
                       "The MCP server refused to initialize: " + error_text(response["error"])};
    const auto& result = response["result"];
    if (result.contains("protocolVersion") && result["protocolVersion"].is_string())
        m_transport.set_protocol_version(result["protocolVersion"].get<std::string>());
    auto notified =
        run(m_transport.notify({{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}}));
    if (auto* failure = std::get_if<Failure>(&notified))
        return *failure;
    m_initialized = true;
    return true;
}

Result<json> Session::request_once(const std::string& method, const json& params) {
    if (!m_initialized) {
        auto initialized = initialize();
        if (auto* failure = std::get_if<Failure>(&initialized))
            return *failure;
    }
    auto answer = run(m_transport.request(message(m_next_id++, method, params)));
    if (auto* failure = std::get_if<Failure>(&answer))
        return *failure;
    const auto& response = std::get<json>(answer);
    if (response.contains("error"))
        return Failure{502,
                       "The MCP server refused " + method + ": " + error_text(response["error"])};
    return response["result"];
}

Result<json> Session::request(const std::string& method, const json& params) {
    auto answer = request_once(method, params);
    if (std::holds_alternative<Failure>(answer) && m_transport.session_expired()) {
        m_transport.reset();
        m_initialized = false;
        m_broken = false;
        answer = request_once(method, params);
    }
    return answer;
}

Result<json> Session::list_tools() {
    json tools = json::array();
    json cursor;
    for (size_t page = 0; page < max_tool_pages; ++page) {
        json params = json::object();
        if (!cursor.is_null())
            params["cursor"] = cursor;
        auto answer = request("tools/list", params);
        if (auto* failure = std::get_if<Failure>(&answer))
            return *failure;
        auto& result = std::get<json>(answer);
        if (!result.contains("tools") || !result["tools"].is_array())
            return Failure{502, "The MCP server's tool list is not valid"};
        for (auto& tool : result["tools"]) {
            if (!tool.is_object() || !tool.contains("name") || !tool["name"].is_string())
                return Failure{502, "The MCP server's tool list is not valid"};
            if (tools.size() == max_tools)
                return Failure{502, "The MCP server lists more than " + std::to_string(max_tools) +
                                        " tools"};
            json entry = {{"name", tool["name"]},
                          {"description", tool.value("description", json(""))},
                          {"inputSchema", tool.value("inputSchema", json::object())}};
            tools.push_back(std::move(entry));
        }
        if (!result.contains("nextCursor") || !result["nextCursor"].is_string() ||
            result["nextCursor"].get_ref<const std::string&>().empty())
            return tools;
        cursor = result["nextCursor"];
    }
    return Failure{502, "The MCP server's tool list does not end"};
}

Result<json> Session::call_tool(const std::string& name, const json& arguments) {
    auto answer = request("tools/call", {{"name", name}, {"arguments", arguments}});
    if (auto* failure = std::get_if<Failure>(&answer))
        return *failure;
    auto& result = std::get<json>(answer);
    if (!result.contains("content") || !result["content"].is_array())
        return Failure{502, "The MCP server's tool result is not valid"};
    bool is_error = result.contains("isError") && result["isError"] == true;
    return json{{"content", std::move(result["content"])}, {"isError", is_error}};
}

} // namespace zenlark::mcp
