#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace zenlark::areas::device {

// Counts what each client address did within a sliding window (failed
// passwords, sign-ins started) so one address cannot repeat it without end.
// Thread-safe.
class AddressLimiter {
  public:
    AddressLimiter(size_t limit, std::chrono::seconds window) : m_limit(limit), m_window(window) {}

    // How long `address` must wait before acting again; zero when it may now.
    std::chrono::seconds wait(const std::string& address);
    void record(const std::string& address);
    // Counts the act and answers zero when allowed now, or the wait (uncounted).
    std::chrono::seconds take(const std::string& address);

  private:
    using Clock = std::chrono::steady_clock;
    std::chrono::seconds wait_locked(const std::string& address, Clock::time_point now);
    void prune(Clock::time_point now);

    size_t m_limit;
    std::chrono::seconds m_window;
    std::mutex m_mutex;
    std::map<std::string, std::vector<Clock::time_point>> m_events;
};

} // namespace zenlark::areas::device
