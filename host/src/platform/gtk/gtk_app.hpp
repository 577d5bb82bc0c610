#pragma once

#include <memory>
#include <vector>

#include "app/context.hpp"
#include "platform/host.hpp"

namespace zenlark {

enum class AfterExit { Quit, Restart };

struct RunOutcome {
    int exit_code = 0;
    AfterExit after = AfterExit::Quit;
};

// Opens the window "main", attaches the plug-ins in order and runs the event loop
// until the application ends. Throws std::runtime_error when the window or web
// view cannot be created.
RunOutcome run_gtk_host(const Context& context, std::vector<std::unique_ptr<Plugin>>& plugins,
                        int& argc, char**& argv);

} // namespace zenlark
