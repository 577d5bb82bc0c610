#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace zenlark {

using ProcessId = std::int64_t;

// Unbounded: output is read as fast as the child writes it. UntilTaken: once
// `output_in_flight_limit` bytes have been handed to the events and not yet
// reported taken (ChildProcess::output_taken), the pipes are not read until some
// are; a child that writes without end then waits on its full pipe instead of
// filling the host's memory.
enum class OutputPacing { Unbounded, UntilTaken };

inline constexpr std::size_t output_in_flight_limit = 1024 * 1024;

struct SpawnRequest {
    std::string program; // looked up on PATH
    std::vector<std::string> args;
    std::map<std::string, std::string> env; // added to the host's environment
    std::string cwd;                        // empty: the host's
    OutputPacing pacing = OutputPacing::Unbounded;
};

// Called on the child's reader thread, in the order things happened.
struct ChildEvents {
    std::function<void(std::string text)> stdout_text;
    std::function<void(std::string text)> stderr_text;
    std::function<void(std::string message)> error;
    std::function<void(std::optional<int> code, std::optional<int> signal)> terminated;
};

// How long a terminated child gets between the polite request and the kill.
inline constexpr int default_grace_ms = 1500;

// One running child with piped standard streams, each output stream decoded as
// UTF-8. Destroying it ends the child and everything it started.
class ChildProcess {
  public:
    virtual ~ChildProcess() = default;

    virtual ProcessId pid() const = 0;
    virtual bool finished() const = 0;
    // Queues bytes for the child's stdin. Fails once the child has ended or its stdin is closed.
    virtual Result<> write(std::string bytes) = 0;
    // Closes stdin once the queued bytes are written; the child sees end of input.
    virtual void close_input() = 0;
    // Closes stdin, asks the child and its descendants to end, and kills them after `grace_ms`.
    // Takes effect however much output the child is writing.
    virtual void terminate(int grace_ms) = 0;
    // Thread-safe. With OutputPacing::UntilTaken: `bytes` of the output handed on
    // have been taken, which may let reading resume.
    virtual void output_taken(std::size_t bytes) = 0;
};

// Starts children and makes sure none outlives the host, however the host ends.
// Call spawn on a thread that lives as long as the children (the main thread).
class ProcessLauncher {
  public:
    virtual ~ProcessLauncher() = default;
    virtual Result<std::unique_ptr<ChildProcess>> spawn(const SpawnRequest& request,
                                                        ChildEvents events) = 0;
};

// Defined by the platform layer.
std::unique_ptr<ProcessLauncher> make_process_launcher();

} // namespace zenlark
