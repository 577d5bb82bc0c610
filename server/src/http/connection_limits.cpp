/*
 * Counts open connections, in total and per address, under one mutex. admit hands out a Slot whose
 * destructor calls release, so an admitted connection stays counted until its Slot is destroyed.
 * An address is dropped from the map once its count reaches zero. connections_that_fit derives a
 * total cap from the process's open-file limit.
 */
#include "http/connection_limits.hpp"

#include <algorithm>
#include <sys/resource.h>

namespace zenlark::http {

ConnectionLimits::ConnectionLimits(size_t total, size_t per_address)
    : m_total_cap(total), m_address_cap(per_address) {}

ConnectionLimits::Slot::~Slot() {
    if (m_limits)
        m_limits->release(m_address);
}

std::optional<ConnectionLimits::Slot> ConnectionLimits::admit(const std::string& address) {
    std::lock_guard lock(m_mutex);
    // operator[] inserts a zero count for a new address; the refusal path erases it again, so
    // refused addresses do not pile up in the map.
    auto& from_address = m_by_address[address];
    if (m_open >= m_total_cap || from_address >= m_address_cap) {
        if (from_address == 0)
            m_by_address.erase(address);
        return std::nullopt;
    }
    ++m_open;
    ++from_address;
    return Slot(*this, address);
}

void ConnectionLimits::release(const std::string& address) {
    std::lock_guard lock(m_mutex);
    --m_open;
    auto it = m_by_address.find(address);
    if (it != m_by_address.end() && --it->second == 0)
        m_by_address.erase(it);
}

bool ConnectionLimits::crowded() const {
    std::lock_guard lock(m_mutex);
    // The integer form of open/total >= 3/4: with a cap of 100, the limits count as crowded from
    // 75 open connections.
    return m_open * 4 >= m_total_cap * 3;
}

size_t connections_that_fit(size_t wanted) {
    constexpr rlim_t reserved = 64; // database connections, the listener, logs
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return wanted;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised{limit.rlim_max, limit.rlim_max};
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    if (limit.rlim_cur == RLIM_INFINITY)
        return wanted;
    // Two descriptors per connection after the reserve: a limit of 1024 gives (1024 - 64) / 2 =
    // 480, and a limit of 64 or less still allows one.
    auto fit = limit.rlim_cur > reserved ? (limit.rlim_cur - reserved) / 2 : 1;
    return std::min(wanted, static_cast<size_t>(std::max<rlim_t>(fit, 1)));
}

} // namespace zenlark::http
