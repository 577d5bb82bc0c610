#pragma once

#include <memory>
#include <vector>

#include "platform/host.hpp"
#include "plugins/secrets/secrets_plugin.hpp"
#include "plugins/shell/shell_plugin.hpp"
#include "plugins/updater/updater_plugin.hpp"

namespace zenlark {

// What the platform layer lends the plug-ins; each is called when first needed.
struct PlatformParts {
    ShellPlugin::MakeLauncher process_launcher;
    SecretsPlugin::Connect secret_backend;
    UpdaterPlugin::MakeClient http_client;
};

// Every plug-in of the host, in the order they attach: the shell, updater and
// process plug-ins, the window shell's own namespaces, then store and secrets.
std::vector<std::unique_ptr<Plugin>> make_plugins(const PlatformParts& parts);

} // namespace zenlark
