// The desktop host: start-up in a fixed order, then the window's event loop.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/context.hpp"
#include "platform/gtk/gtk_app.hpp"
#include "platform/process.hpp"
#include "platform/startup.hpp"
#include "plugins/plugin_list.hpp"

using namespace zenlark;

namespace {

constexpr int startup_failure_status = 101;

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::_Exit(startup_failure_status);
}

} // namespace

int main(int argc, char** argv) {
    ignore_broken_pipes();
    std::vector<std::string> original_arguments(argv, argv + argc);

    auto plugins =
        make_plugins({make_process_launcher, connect_system_secret_backend, make_http_client});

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
        restart_self(original_arguments);
        fail("error while running Zenlark: restart failed");
    }
    return outcome.exit_code;
}
