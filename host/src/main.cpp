// The desktop host: start-up in a fixed order, then the window's event loop.
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/context.hpp"
#include "bridge/router.hpp"
#include "platform/gtk/gtk_app.hpp"
#include "plugins/secrets/secrets_plugin.hpp"
#include "plugins/shell/shell_plugin.hpp"
#include "plugins/store/store_plugin.hpp"
#include "plugins/updater/updater_plugin.hpp"
#include "plugins/window_plugin.hpp"

using namespace zenlark;

namespace {

constexpr int startup_failure_status = 101;

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::_Exit(startup_failure_status);
}

// The application's own command table. The permission set does not list `greet`,
// so the document cannot reach it; it exists for native callers.
class AppCommands final : public Plugin {
  public:
    void attach(HostServices& services) override {
        services.router.add("greet", [](const Request& request, Reply reply) {
            reply(nlohmann::json("Hello, " + request.args.at("name").get<std::string>() +
                                 "! Welcome to Zenlark."));
        });
    }
};

} // namespace

int main(int argc, char** argv) {
    // A child that closes its stdin must not take the host down with it.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> original_arguments(argv, argv + argc);

    std::vector<std::unique_ptr<Plugin>> plugins;
    plugins.push_back(std::make_unique<ShellPlugin>());
    plugins.push_back(std::make_unique<UpdaterPlugin>());
    plugins.push_back(std::make_unique<ProcessPlugin>());
    plugins.push_back(std::make_unique<AppCommands>());
    // The window shell's own namespaces, then the two the interface adds.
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
        fail(failure.empty() ? "building the application context failed" : failure);

    RunOutcome outcome;
    try {
        outcome = run_gtk_host(*context, plugins, argc, argv);
    } catch (const std::exception& error) {
        fail(std::string("error while running Zenlark: ") + error.what());
    }
    plugins.clear();
    if (outcome.after == AfterExit::Restart) {
        std::vector<char*> arguments;
        arguments.reserve(original_arguments.size() + 1);
        for (auto& argument : original_arguments)
            arguments.push_back(argument.data());
        arguments.push_back(nullptr);
        execv("/proc/self/exe", arguments.data());
        fail("error while running Zenlark: restart failed");
    }
    return outcome.exit_code;
}
