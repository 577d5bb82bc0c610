#pragma once

#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "bridge/args.hpp"
#include "platform/host.hpp"
#include "platform/process.hpp"

namespace zenlark {

// spawn, stdin_write, kill, execute and open, plus the script that sends
// target="_blank" links to the system browser.
class ShellPlugin final : public Plugin {
  public:
    using MakeLauncher = std::function<std::unique_ptr<ProcessLauncher>()>;
    explicit ShellPlugin(MakeLauncher make_launcher) : m_make_launcher(std::move(make_launcher)) {}

    void attach(HostServices& services) override;
    void shutdown() override;

  private:
    // The launcher starts with the first child, so a run that never spawns forks nothing.
    ProcessLauncher& launcher();
    void adopt(std::unique_ptr<ChildProcess> child);
    void forget(ProcessId pid, const ChildProcess* child);
    // The child spawned as `identity`, if it is still held; a reused pid is not it.
    ChildProcess* live_child(const std::pair<ProcessId, const ChildProcess*>& identity);
    Result<ChildProcess*> running_child(const Args& args);

    // Main thread only.
    MakeLauncher m_make_launcher;
    std::unique_ptr<ProcessLauncher> m_launcher;
    std::map<ProcessId, std::unique_ptr<ChildProcess>> m_children;
};

// Reads program, args and options.env/options.cwd of a spawn or execute request.
Result<SpawnRequest> parse_spawn_request(const Args& args);

} // namespace zenlark
