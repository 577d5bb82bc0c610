#include "support/mcp_server.hpp"

#include "support/child_start.hpp"

#include <csignal>
#include <stdexcept>
#include <sys/wait.h>

namespace zenlark::fixture {

McpServerProcess::McpServerProcess(std::vector<std::string> extra_args) {
    // env finds node on PATH in the child, where nothing else runs.
    std::vector<std::string> argv = {"/usr/bin/env", "node", ZENLARK_MCP_FIXTURE, "--port", "0"};
    argv.insert(argv.end(), extra_args.begin(), extra_args.end());
    auto started = start_child(std::move(argv), environment_with({}));
    m_pid = started.pid;
    constexpr std::string_view prefix = "listening ";
    if (started.first_line.rfind(prefix, 0) != 0) {
        ::kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        throw std::runtime_error("the MCP test server did not start: " + started.first_line);
    }
    m_port = std::stoi(started.first_line.substr(prefix.size()));
}

McpServerProcess::~McpServerProcess() {
    ::kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
}

std::string McpServerProcess::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

} // namespace zenlark::fixture
