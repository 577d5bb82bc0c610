#pragma once

#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/host.hpp"
#include "plugins/shell/child_process.hpp"

namespace zenlark {

// spawn, stdin_write, kill, execute and open, plus the script that sends
// target="_blank" links to the system browser.
class ShellPlugin final : public Plugin {
  public:
    void attach(HostServices& services) override;
    void shutdown() override;

  private:
    void adopt(std::unique_ptr<ChildProcess> child);
    void forget(pid_t pid, const ChildProcess* child);

    // Main thread only.
    std::map<pid_t, std::unique_ptr<ChildProcess>> m_children;
    std::unique_ptr<ProcessGuard> m_guard;
};

// Reads program, args and options.env/options.cwd of a spawn or execute request.
Result<SpawnRequest> parse_spawn_request(const nlohmann::json& args);

} // namespace zenlark
