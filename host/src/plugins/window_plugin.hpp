#pragma once

#include <nlohmann/json.hpp>

#include "platform/host.hpp"

namespace zenlark {

// The window and webview namespaces: every command the platform can answer.
class WindowPlugin final : public Plugin {
  public:
    void attach(HostServices& services) override;
};

class WebviewPlugin final : public Plugin {
  public:
    void attach(HostServices& services) override;
};

// process: exit and restart; app: the identity queries.
class ProcessPlugin final : public Plugin {
  public:
    void attach(HostServices& services) override;
};

class AppInfoPlugin final : public Plugin {
  public:
    void attach(HostServices& services) override;
};

// Reads a {"Logical": {...}} or {"Physical": {...}} value as logical units.
Result<Point> logical_position(const nlohmann::json& value, double scale_factor);
Result<Extent> logical_size(const nlohmann::json& value, double scale_factor);

} // namespace zenlark
