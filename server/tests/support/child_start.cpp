#include "support/child_start.hpp"

#include <fcntl.h>
#include <stdexcept>
#include <string_view>
#include <unistd.h>

namespace zenlark::fixture {

std::vector<char*> null_terminated(std::vector<std::string>& texts) {
    std::vector<char*> out;
    out.reserve(texts.size() + 1);
    for (auto& text : texts)
        out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

std::vector<std::string> environment_with(const std::map<std::string, std::string>& overrides) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        std::string_view text(*entry);
        if (!overrides.contains(std::string(text.substr(0, text.find('=')))))
            environment.emplace_back(text);
    }
    for (const auto& [name, value] : overrides)
        environment.push_back(name + "=" + value);
    return environment;
}

StartedChild start_child(std::vector<std::string> argv, std::vector<std::string> environment,
                         const std::filesystem::path& log) {
    auto args = null_terminated(argv);
    auto envp = null_terminated(environment);
    int out_pipe[2];
    if (pipe(out_pipe) != 0)
        throw std::runtime_error("pipe");
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out_pipe[1], STDOUT_FILENO);
        close(out_pipe[0]);
        if (!log.empty()) {
            int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            dup2(fd, STDERR_FILENO);
        }
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    close(out_pipe[1]);
    std::string line;
    char c;
    while (read(out_pipe[0], &c, 1) == 1 && c != '\n')
        line.push_back(c);
    close(out_pipe[0]);
    return {pid, line};
}

} // namespace zenlark::fixture
