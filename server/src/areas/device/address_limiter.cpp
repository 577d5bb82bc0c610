/*
 * Implements the sliding-window count: each address keeps the times of its counted acts, pruned on
 * every wait check. take checks and counts under one lock. wait followed by record checks and
 * counts under two separate locks.
 */
#include "areas/device/address_limiter.hpp"

#include <algorithm>

namespace zenlark::areas::device {

void AddressLimiter::prune(Clock::time_point now) {
    auto cutoff = now - m_window;
    for (auto it = m_events.begin(); it != m_events.end();) {
        // A time exactly at the cutoff counts as gone; an address left with no times is erased, so
        // the map holds only addresses active within the window.
        std::erase_if(it->second, [&](auto time) { return time <= cutoff; });
        it = it->second.empty() ? m_events.erase(it) : std::next(it);
    }
}

std::chrono::seconds AddressLimiter::wait_locked(const std::string& address,
                                                 Clock::time_point now) {
    prune(now);
    auto it = m_events.find(address);
    if (it == m_events.end() || it->second.size() < m_limit)
        return std::chrono::seconds(0);
    // Until the oldest act leaves the window, rounded up to a whole second.
    auto left = it->second.front() + m_window - now;
    return std::max(std::chrono::seconds(1), std::chrono::ceil<std::chrono::seconds>(left));
}

std::chrono::seconds AddressLimiter::wait(const std::string& address) {
    std::lock_guard lock(m_mutex);
    return wait_locked(address, Clock::now());
}

void AddressLimiter::record(const std::string& address) {
    std::lock_guard lock(m_mutex);
    m_events[address].push_back(Clock::now());
}

std::chrono::seconds AddressLimiter::take(const std::string& address) {
    std::lock_guard lock(m_mutex);
    auto now = Clock::now();
    auto wait = wait_locked(address, now);
    if (wait.count() == 0)
        m_events[address].push_back(now);
    return wait;
}

} // namespace zenlark::areas::device
