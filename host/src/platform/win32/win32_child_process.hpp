#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/process.hpp"
#include "platform/win32/unique_handle.hpp"

namespace zenlark {

// One child in a Job Object of its own that kills everything in it when the
// last handle closes, so neither the child nor anything it starts outlives
// the host, even when the host is killed. Standard input is fed by one thread,
// each output stream read by another and decoded as UTF-8; a fourth waits for
// the exit. The events never run at the same time.
class Win32ChildProcess final : public ChildProcess {
  public:
    static Result<std::unique_ptr<Win32ChildProcess>> spawn(const SpawnRequest& request,
                                                            ChildEvents events);
    ~Win32ChildProcess() override; // kills the job if the child still runs, then joins

    Win32ChildProcess(const Win32ChildProcess&) = delete;
    Win32ChildProcess& operator=(const Win32ChildProcess&) = delete;

    ProcessId pid() const override { return m_pid; }
    bool finished() const override;
    Result<> write(std::string bytes) override;
    void close_input() override;
    // Windows has no polite signal for a console program without a console:
    // closing stdin is the request (an MCP server leaves on end of input), and
    // the whole job is killed after `grace_ms`.
    void terminate(int grace_ms = default_grace_ms) override;
    void output_taken(std::size_t bytes) override;

  private:
    struct Handles {
        UniqueHandle process, job, input, output, errors;
    };
    Win32ChildProcess(ProcessId pid, Handles handles, ChildEvents events, OutputPacing pacing);
    void feed_input();
    void read_output(HANDLE pipe, const std::function<void(std::string)>& sink);
    void supervise();
    void emit(const std::function<void(std::string)>& sink, std::string text);

    ProcessId m_pid;
    Handles m_handles;
    UniqueHandle m_wake; // set when terminate() asks the supervisor to start the grace period
    ChildEvents m_events;
    OutputPacing m_pacing;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::string> m_input;
    bool m_input_closing = false;
    bool m_input_closed = false;
    bool m_exited = false;
    bool m_finished = false;
    int m_kill_after_ms = -1;
    std::size_t m_in_flight = 0;

    std::mutex m_events_mutex;
    std::thread m_writer, m_out_reader, m_err_reader, m_supervisor;
};

} // namespace zenlark
