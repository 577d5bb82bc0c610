#pragma once

#include <string>
#include <vector>

namespace zenlark::fixture {

// fixtures/mcp-http-server.mjs as a real child process on a free loopback
// port (node from PATH); stopped on destruction.
class McpServerProcess {
  public:
    // `extra_args`: "--key", SECRET and/or "--legacy-sse".
    explicit McpServerProcess(std::vector<std::string> extra_args = {});
    ~McpServerProcess();
    McpServerProcess(const McpServerProcess&) = delete;
    McpServerProcess& operator=(const McpServerProcess&) = delete;

    int port() const { return m_port; }
    // http://127.0.0.1:<port><path>
    std::string url(const std::string& path = "/mcp") const;

  private:
    int m_pid = -1;
    int m_port = 0;
};

} // namespace zenlark::fixture
