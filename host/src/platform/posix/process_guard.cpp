/*
 * Forks a watchdog process at construction that reads "+pid" and "-pid" lines from a pipe and
 * keeps a list of process groups. When the pipe reaches EOF, because the destructor closed it or
 * the host died, the watchdog SIGKILLs every group still listed and exits. watch and forget write
 * lines under a mutex. If the pipe or the fork fails, the guard stays inert and drops every line.
 */
#include "platform/posix/process_guard.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zenlark {

namespace {

// Runs in the forked watchdog of a multi-threaded host: async-signal-safe calls only.
[[noreturn]] void watchdog_main(int input) {
    setpgid(0, 0); // a signal to the host's group must not take the watchdog along
    prctl(PR_SET_NAME, "zenlark-guard", 0, 0, 0);
    for (int sig : {SIGINT, SIGHUP, SIGTERM, SIGPIPE, SIGQUIT})
        signal(sig, SIG_IGN);
    // The watchdog's standard streams point at /dev/null, so it holds none of the host's terminals
    // or pipes open.
    int const null_device = open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3; ++fd)
        dup2(null_device, fd);
    // Closes every descriptor except the input pipe, for example 3–6 and 8 and above when input is
    // 7; when input is 3 only the upper range applies.
    if (input > 3)
        close_range(3, static_cast<unsigned>(input) - 1, 0);
    close_range(static_cast<unsigned>(input) + 1, ~0U, 0);

    constexpr int capacity = 4096;
    // Registrations beyond 4096 groups are silently ignored.
    static pid_t groups[capacity];
    int count = 0;
    char line[32];
    int line_length = 0;
    char buffer[512];
    for (;;) {
        ssize_t const n = read(input, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] != '\n') {
                // Characters past 32 in a line are dropped.
                if (line_length < static_cast<int>(sizeof line))
                    line[line_length++] = buffer[i];
                continue;
            }
            pid_t group = 0;
            // Every character after the sign is taken as a decimal digit without any check.
            for (int j = 1; j < line_length; ++j)
                group = group * 10 + (line[j] - '0');
            if (line_length > 1 && line[0] == '+' && count < capacity) {
                groups[count++] = group;
            } else if (line_length > 1 && line[0] == '-') {
                for (int j = 0; j < count; ++j) {
                    if (groups[j] == group) {
                        // Removes an entry by moving the last one into its place; the order of
                        // groups does not matter.
                        groups[j] = groups[--count];
                        break;
                    }
                }
            }
            line_length = 0;
        }
    }
    for (int i = 0; i < count; ++i)
        kill(-groups[i], SIGKILL);
    _exit(0);
}

} // namespace

ProcessGuard::ProcessGuard() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        std::perror("[shell] cannot create the process guard");
        return;
    }
    pid_t const pid = fork();
    if (pid == 0) {
        // The child's copy of the write end must be closed, or the watchdog would keep its own
        // pipe open and never see EOF.
        close(ends[1]);
        watchdog_main(ends[0]);
    }
    close(ends[0]);
    if (pid < 0) {
        std::perror("[shell] cannot start the process guard");
        close(ends[1]);
        return;
    }
    m_pipe = ends[1];
    m_watchdog = pid;
}

// Closing the pipe makes the watchdog kill any remaining groups; waiting for it means they are
// gone before the destructor returns.
ProcessGuard::~ProcessGuard() {
    std::lock_guard lock(m_mutex);
    if (m_pipe >= 0)
        close(m_pipe);
    if (m_watchdog > 0) {
        while (waitpid(m_watchdog, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

void ProcessGuard::watch(pid_t group) {
    send('+', group);
}
void ProcessGuard::forget(pid_t group) {
    send('-', group);
}

void ProcessGuard::send(char sign, pid_t group) {
    std::lock_guard lock(m_mutex);
    if (m_pipe < 0)
        return;
    char line[32];
    // For example, '+' with group 1234 gives "+1234\n", six bytes, far below PIPE_BUF.
    int const length = std::snprintf(line, sizeof line, "%c%d\n", sign, static_cast<int>(group));
    // A short pipe write of under PIPE_BUF bytes is atomic.
    while (write(m_pipe, line, static_cast<std::size_t>(length)) < 0 && errno == EINTR) {
    }
}

} // namespace zenlark
