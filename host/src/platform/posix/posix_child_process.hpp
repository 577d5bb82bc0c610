#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>

#include "platform/posix/process_guard.hpp"
#include "platform/process.hpp"

namespace zenlark {

// One child in its own process group, with piped stdin/stdout/stderr and a reader
// thread that decodes each output stream as UTF-8. When the child ends, whatever
// is left of its group is killed with it.
class PosixChildProcess final : public ChildProcess {
  public:
    // Call on a thread that lives as long as the child (the main thread): the
    // child's parent-death signal fires when the spawning thread exits.
    static Result<std::unique_ptr<PosixChildProcess>>
    spawn(const SpawnRequest& request, ChildEvents events, ProcessGuard* guard);
    ~PosixChildProcess() override; // kills the group if it still runs, then joins the reader

    PosixChildProcess(const PosixChildProcess&) = delete;
    PosixChildProcess& operator=(const PosixChildProcess&) = delete;

    ProcessId pid() const override { return m_pid; }
    bool finished() const override;
    Result<> write(std::string bytes) override;
    void close_input() override;
    // Closes stdin, then signals the whole group: SIGTERM, and SIGKILL after `grace_ms`.
    void terminate(int grace_ms = default_grace_ms) override;
    void output_taken(std::size_t bytes) override;

  private:
    PosixChildProcess(pid_t pid, int pidfd, int in, int out, int err, ChildEvents events,
                      OutputPacing pacing, ProcessGuard* guard);
    void run();
    void wake();

    pid_t m_pid;
    int m_pidfd;
    int m_stdout;
    int m_stderr;
    int m_wake;
    ChildEvents m_events;
    OutputPacing m_pacing;
    ProcessGuard* m_guard;

    mutable std::mutex m_mutex;
    int m_stdin;
    std::deque<std::string> m_input;
    bool m_close_input = false;
    bool m_finished = false;
    int m_kill_after_ms = -1;
    std::size_t m_in_flight = 0;
    std::thread m_reader;
};

} // namespace zenlark
