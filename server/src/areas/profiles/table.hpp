#pragma once

#include "store/records.hpp"

namespace zenlark::areas::profiles {

const store::TableSpec& table();

bool slug_taken(store::Database& db, const std::string& tenant_id, const std::string& slug,
                const std::string& except_id = {});
// At most one profile of a tenant is the default for new users.
void clear_other_defaults(store::Database& db, const std::string& tenant_id,
                          const std::string& keep_id);

// The user's current profile record and overrides; a null profile when none
// is set (or the one set was deleted).
nlohmann::json current(store::Database& db, const std::string& tenant_id,
                       const std::string& user_id);
void set_current(store::Database& db, const std::string& tenant_id, const std::string& user_id,
                 const std::string& profile_id, const nlohmann::json& overrides);
void clear_current(store::Database& db, const std::string& tenant_id, const std::string& user_id);
// Unsets a deleted profile for every user that had it.
void forget_profile(store::Database& db, const std::string& tenant_id,
                    const std::string& profile_id);

} // namespace zenlark::areas::profiles
