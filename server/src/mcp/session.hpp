#pragma once

#include "mcp/failure.hpp"
#include "mcp/target.hpp"
#include "mcp/transport.hpp"

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

namespace zenlark::mcp {

// The most tools one server may list, and pages of its list followed.
constexpr size_t max_tools = 512;
constexpr size_t max_tool_pages = 64;

// A client session with one MCP server: initialize (and the initialized
// notification) before the first request, tools/list, tools/call. Each
// request is given up after `timeout` (504). A server that forgot the
// session is initialized again once and the request retried. Blocks the
// calling thread (a request or run worker, never an I/O thread); one caller
// at a time.
class Session {
  public:
    Session(Target target, std::chrono::seconds timeout);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The tools as tools/list gives them: name, description, inputSchema.
    Result<nlohmann::json> list_tools();
    // The CallToolResult: content and isError.
    Result<nlohmann::json> call_tool(const std::string& name, const nlohmann::json& arguments);

    // After a failure other than the server's own error answer, the
    // connection's state is unknown and the session should not be reused.
    bool broken() const { return m_broken; }

  private:
    Result<nlohmann::json> request(const std::string& method, const nlohmann::json& params);
    Result<nlohmann::json> request_once(const std::string& method, const nlohmann::json& params);
    Result<bool> initialize();
    template <class T> Result<T> run(boost::asio::awaitable<Result<T>> operation);

    boost::asio::io_context m_ioc;
    Transport m_transport;
    std::chrono::seconds m_timeout;
    bool m_initialized = false;
    bool m_broken = false;
    int64_t m_next_id = 1;
};

} // namespace zenlark::mcp
