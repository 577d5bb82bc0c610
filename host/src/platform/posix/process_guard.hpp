#pragma once

#include <mutex>
#include <sys/types.h>

namespace zenlark {

// Makes sure no child's process group outlives the host, however the host ends.
// A small watchdog process, forked once, holds the read end of a pipe and the list
// of live groups; when the host dies (even by SIGKILL) the kernel closes the write
// end and the watchdog kills every listed group. PR_SET_PDEATHSIG alone would only
// reach direct children, not an npx wrapper's node grandchild.
class ProcessGuard {
  public:
    ProcessGuard();
    ~ProcessGuard(); // ends the watchdog, which kills any group still listed
    ProcessGuard(const ProcessGuard&) = delete;
    ProcessGuard& operator=(const ProcessGuard&) = delete;

    // Thread-safe.
    void watch(pid_t group);
    void forget(pid_t group);

  private:
    void send(char sign, pid_t group);

    std::mutex m_mutex;
    int m_pipe = -1;
    pid_t m_watchdog = -1;
};

} // namespace zenlark
