/*
 * Builds every plug-in of the host in a fixed order. The shell, secrets and updater plug-ins get
 * their factories from `parts`; the other five take no arguments.
 */
#include "plugins/plugin_list.hpp"

#include "plugins/store/store_plugin.hpp"
#include "plugins/window_plugin.hpp"

namespace zenlark {

std::vector<std::unique_ptr<Plugin>> make_plugins(const PlatformParts& parts) {
    std::vector<std::unique_ptr<Plugin>> plugins;
    // The shell and secrets constructors take their factories by value, so each plug-in keeps its
    // own copy of the std::function and nothing refers back to `parts`.
    plugins.push_back(std::make_unique<ShellPlugin>(parts.process_launcher));
    plugins.push_back(std::make_unique<UpdaterPlugin>(parts.http_client));
    plugins.push_back(std::make_unique<ProcessPlugin>());
    plugins.push_back(std::make_unique<AppInfoPlugin>());
    plugins.push_back(std::make_unique<WindowPlugin>());
    plugins.push_back(std::make_unique<WebviewPlugin>());
    plugins.push_back(std::make_unique<StorePlugin>());
    plugins.push_back(std::make_unique<SecretsPlugin>(parts.secret_backend));
    return plugins;
}

} // namespace zenlark
