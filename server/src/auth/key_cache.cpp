#include "auth/key_cache.hpp"

namespace zenlark::auth {

// Bounded by the keys in use: more distinct keys than this within one
// lifetime starts the map afresh rather than growing it.
constexpr size_t most_entries = 100000;

std::optional<Principal> KeyCache::find(const std::string& key_hash) {
    std::lock_guard lock(m_mutex);
    auto entry = m_entries.find(key_hash);
    if (entry == m_entries.end())
        return std::nullopt;
    if (entry->second.expires <= std::chrono::steady_clock::now()) {
        m_entries.erase(entry);
        return std::nullopt;
    }
    return entry->second.principal;
}

void KeyCache::remember(const std::string& key_hash, const Principal& principal) {
    std::lock_guard lock(m_mutex);
    if (m_entries.size() >= most_entries)
        m_entries.clear();
    m_entries[key_hash] = {principal, std::chrono::steady_clock::now() + lifetime};
}

void KeyCache::forget(const std::string& key_hash) {
    std::lock_guard lock(m_mutex);
    m_entries.erase(key_hash);
}

} // namespace zenlark::auth
