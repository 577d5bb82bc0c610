#include "platform/win32/win32_child_process.hpp"

namespace zenlark {

namespace {

// Each child has its own kill-on-close job, so nothing more is needed to make
// sure none outlives the host.
class Win32ProcessLauncher final : public ProcessLauncher {
  public:
    Result<std::unique_ptr<ChildProcess>> spawn(const SpawnRequest& request,
                                                ChildEvents events) override {
        auto child = Win32ChildProcess::spawn(request, std::move(events));
        if (!child)
            return Error{child.error()};
        return std::unique_ptr<ChildProcess>(std::move(child).value());
    }
};

} // namespace

std::unique_ptr<ProcessLauncher> make_process_launcher() {
    return std::make_unique<Win32ProcessLauncher>();
}

} // namespace zenlark
