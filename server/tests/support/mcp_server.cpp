#include "support/mcp_server.hpp"

#include <csignal>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace zenlark::fixture {

McpServerProcess::McpServerProcess(std::vector<std::string> extra_args) {
    std::vector<std::string> argv = {"node", ZENLARK_MCP_FIXTURE, "--port", "0"};
    argv.insert(argv.end(), extra_args.begin(), extra_args.end());
    // Made before the fork: nothing may allocate between fork and exec.
    std::vector<char*> args;
    for (auto& arg : argv)
        args.push_back(arg.data());
    args.push_back(nullptr);
    int out_pipe[2];
    if (pipe(out_pipe) != 0)
        throw std::runtime_error("pipe");
    m_pid = fork();
    if (m_pid == 0) {
        dup2(out_pipe[1], STDOUT_FILENO);
        close(out_pipe[0]);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(out_pipe[1]);
    std::string line;
    char c;
    while (read(out_pipe[0], &c, 1) == 1 && c != '\n')
        line.push_back(c);
    close(out_pipe[0]);
    constexpr std::string_view prefix = "listening ";
    if (line.rfind(prefix, 0) != 0) {
        ::kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        throw std::runtime_error("the MCP test server did not start: " + line);
    }
    m_port = std::stoi(line.substr(prefix.size()));
}

McpServerProcess::~McpServerProcess() {
    ::kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
}

std::string McpServerProcess::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

} // namespace zenlark::fixture
