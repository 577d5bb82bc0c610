#pragma once

#include <functional>

namespace zenlark {

// The thread that owns the window and every web view. Plug-ins that work on their
// own threads come back here before they touch anything shared.
class MainThread {
  public:
    virtual ~MainThread() = default;
    // Thread-safe; tasks run in the order they were posted.
    virtual void post(std::function<void()> task) = 0;
};

} // namespace zenlark
