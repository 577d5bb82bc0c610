#pragma once

#include "store/database.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace zenlark::areas::keys {

// The tenant's live API keys (never their hashes): id, prefix, user_id,
// user_name, user_email, created_at, last_used_at. With `user_id` set, only
// that user's keys.
nlohmann::json live_keys(store::Database& db, const std::string& tenant_id,
                         const std::optional<std::string>& user_id);

struct LiveKey {
    std::string user_id;
    std::string key_hash;
};
std::optional<LiveKey> find_live_key(store::Database& db, const std::string& tenant_id,
                                     const std::string& key_id);

void revoke_key(store::Database& db, const std::string& tenant_id, const std::string& key_id);

} // namespace zenlark::areas::keys
