#include "store/reservations.hpp"

namespace zenlark::store {

void Reservations::give_back(const std::string& key, double amount) {
    std::lock_guard lock(m_mutex);
    release(key, amount);
}

void Reservations::release(const std::string& key, double amount) {
    auto held = m_held.find(key);
    if (held == m_held.end())
        return;
    held->second -= amount;
    // Sums of fractions drift; a key with nothing in flight holds nothing.
    if (held->second <= 1e-12)
        m_held.erase(held);
}

} // namespace zenlark::store
