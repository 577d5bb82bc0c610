/*
 * Keeps one Session per key for reuse across requests and threads. with_session finds or makes the
 * key's entry under the map mutex, pruning idle entries first. It then releases that mutex and
 * holds only the entry's own mutex while the Session is built if needed and `use` runs. A Session
 * left broken is discarded, so the next caller for that key builds a new one.
 */
#include "mcp/session_cache.hpp"

namespace zenlark::mcp {

namespace {
constexpr size_t max_sessions = 64;
constexpr auto idle_expiry = std::chrono::minutes(5);
} // namespace

SessionCache& SessionCache::shared() {
    static SessionCache cache;
    return cache;
}

// Under m_mutex. An entry in use is left alone.
void SessionCache::drop_idle() {
    auto expired_before = std::chrono::steady_clock::now() - idle_expiry;
    std::shared_ptr<Entry> oldest;
    std::string oldest_key;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        std::unique_lock lock(it->second->mutex, std::try_to_lock);
        if (lock && it->second->used < expired_before) {
            // Unlocked before erasing, since erasing may destroy the very mutex this lock holds.
            lock.unlock();
            it = m_entries.erase(it);
            continue;
        }
        if (lock && (!oldest || it->second->used < oldest->used)) {
            oldest = it->second;
            oldest_key = it->first;
        }
        ++it;
    }
    if (m_entries.size() >= max_sessions && oldest)
        m_entries.erase(oldest_key);
}

Result<nlohmann::json>
SessionCache::with_session(const std::string& key, const Target& target,
                           std::chrono::seconds timeout,
                           const std::function<Result<nlohmann::json>(Session&)>& use) {
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard lock(m_mutex);
        drop_idle();
        auto& slot = m_entries[key];
        if (!slot) {
            slot = std::make_shared<Entry>();
            // Stamped now so that another thread's drop_idle does not take the fresh entry for
            // long idle before its first use.
            slot->used = std::chrono::steady_clock::now();
        }
        entry = slot;
    }
    std::lock_guard in_use(entry->mutex);
    if (!entry->session)
        entry->session = std::make_unique<Session>(target, timeout);
    auto result = use(*entry->session);
    entry->used = std::chrono::steady_clock::now();
    if (entry->session->broken())
        entry->session.reset();
    return result;
}

} // namespace zenlark::mcp
