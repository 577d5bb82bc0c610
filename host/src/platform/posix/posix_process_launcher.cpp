/*
 * Adapts PosixChildProcess to the ProcessLauncher interface. Every child it spawns shares the
 * launcher's single ProcessGuard, whose watchdog is forked when the launcher is constructed.
 */
#include "platform/posix/posix_child_process.hpp"
#include "platform/posix/process_guard.hpp"

namespace zenlark {

namespace {

class PosixProcessLauncher final : public ProcessLauncher {
  public:
    Result<std::unique_ptr<ChildProcess>> spawn(const SpawnRequest& request,
                                                ChildEvents events) override {
        auto child = PosixChildProcess::spawn(request, std::move(events), &m_guard);
        if (!child)
            return Error{child.error()};
        return std::unique_ptr<ChildProcess>(std::move(child).value());
    }

  private:
    ProcessGuard m_guard;
};

} // namespace

std::unique_ptr<ProcessLauncher> make_process_launcher() {
    return std::make_unique<PosixProcessLauncher>();
}

} // namespace zenlark
