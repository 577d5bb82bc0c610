#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

#include "plugins/shell/process_guard.hpp"
#include "util/result.hpp"

namespace zenlark {

struct SpawnRequest {
    std::string program; // looked up on PATH
    std::vector<std::string> args;
    std::map<std::string, std::string> env; // added to the host's environment
    std::string cwd;                        // empty: the host's
};

// Called on the child's reader thread, in the order things happened.
struct ChildEvents {
    std::function<void(std::string text)> stdout_text;
    std::function<void(std::string text)> stderr_text;
    std::function<void(std::string message)> error;
    std::function<void(std::optional<int> code, std::optional<int> signal)> terminated;
};

// One child in its own process group, with piped stdin/stdout/stderr and a reader
// thread that decodes each output stream as UTF-8. When the child ends, whatever
// is left of its group is killed with it.
class ChildProcess {
  public:
    // Call on a thread that lives as long as the child (the main thread): the
    // child's parent-death signal fires when the spawning thread exits.
    static Result<std::unique_ptr<ChildProcess>> spawn(const SpawnRequest& request,
                                                       ChildEvents events, ProcessGuard* guard);
    ~ChildProcess(); // kills the group if it still runs, then joins the reader

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return m_pid; }
    bool finished() const;
    // Queues bytes for the child's stdin. Fails once the child has ended or its stdin is closed.
    Result<> write(std::string bytes);
    // Closes stdin once the queued bytes are written; the child sees end of input.
    void close_input();
    // Closes stdin, then signals the whole group: SIGTERM, and SIGKILL after `grace_ms`.
    void terminate(int grace_ms = 1500);

  private:
    ChildProcess(pid_t pid, int pidfd, int in, int out, int err, ChildEvents events,
                 ProcessGuard* guard);
    void run();
    void wake();

    pid_t m_pid;
    int m_pidfd;
    int m_stdout;
    int m_stderr;
    int m_wake;
    ChildEvents m_events;
    ProcessGuard* m_guard;

    mutable std::mutex m_mutex;
    int m_stdin;
    std::deque<std::string> m_input;
    bool m_close_input = false;
    bool m_finished = false;
    int m_kill_after_ms = -1;
    std::thread m_reader;
};

} // namespace zenlark
