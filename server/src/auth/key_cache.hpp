#pragma once

#include "auth/accounts.hpp"

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace zenlark::auth {

// Presented API keys (by hash) and whom they stand for, so that requests are
// authenticated without a database read. An entry is trusted for a short
// time only: keys are revoked by writing the database (`key revoke`, possibly
// from another process or instance), and a revoked key must stop working
// soon after. Thread-safe.
class KeyCache {
  public:
    static constexpr auto lifetime = std::chrono::seconds(2);

    std::optional<Principal> find(const std::string& key_hash);
    void remember(const std::string& key_hash, const Principal& principal);
    // For a key revoked through this process: refused from the next request on.
    void forget(const std::string& key_hash);

  private:
    struct Entry {
        Principal principal;
        std::chrono::steady_clock::time_point expires;
    };
    std::mutex m_mutex;
    std::unordered_map<std::string, Entry> m_entries;
};

} // namespace zenlark::auth
