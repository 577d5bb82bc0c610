// The desktop host: start-up in a fixed order, then the window's event loop.
#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

#include "app/context.hpp"
#include "platform/gtk/gtk_app.hpp"
#include "plugins/secrets/secrets_plugin.hpp"
#include "plugins/shell/shell_plugin.hpp"
#include "plugins/store/store_plugin.hpp"
#include "plugins/window_plugin.hpp"

using namespace zenlark;

namespace {

constexpr int startup_failure_status = 101;

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::_Exit(startup_failure_status);
}

// `greet`, the application's one command of its own. The document never calls it.
[[maybe_unused]] std::string greet(const std::string& name) {
    return "Hello, " + name + "! Welcome to Zenlark.";
}

} // namespace

int main(int argc, char** argv) {
    // A child that closes its stdin must not take the host down with it.
    std::signal(SIGPIPE, SIG_IGN);

    std::vector<std::unique_ptr<Plugin>> plugins;
    plugins.push_back(std::make_unique<ShellPlugin>());
    plugins.push_back(std::make_unique<ProcessPlugin>());
    plugins.push_back(std::make_unique<AppInfoPlugin>());
    plugins.push_back(std::make_unique<WindowPlugin>());
    plugins.push_back(std::make_unique<WebviewPlugin>());
    plugins.push_back(std::make_unique<StorePlugin>());
    plugins.push_back(std::make_unique<SecretsPlugin>());

    HostOptions options = read_host_options(argc, argv);
    std::unique_ptr<Context> context;
    std::string failure;
    bool const ran =
        run_on_large_stack([&] { context = build_context(std::move(options)); }, failure);
    if (!ran)
        fail("unable to create thread with 8MiB stack");
    if (!context)
        fail(failure);

    RunOutcome outcome;
    try {
        outcome = run_gtk_host(*context, plugins, argc, argv);
    } catch (const std::exception& error) {
        fail(std::string("error while running Zenlark: ") + error.what());
    }
    plugins.clear();
    if (outcome.after == AfterExit::Restart) {
        execv("/proc/self/exe", argv);
        fail("error while running Zenlark: restart failed");
    }
    return outcome.exit_code;
}
