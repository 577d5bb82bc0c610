#pragma once

#include "store/database.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace zenlark::auth {

// Who a request acts for, established from its API key.
struct Principal {
    std::string tenant_id;
    std::string user_id;
    std::string key_id;
};

// Administrators govern the tenant (its data-loss rules, budget, audit and
// everyone's keys); members use it and read its settings.
enum class Role { Admin, Member };

std::string_view role_name(Role role);
std::optional<Role> parse_role(std::string_view text);

struct User {
    std::string id;
    std::string tenant_id;
    std::string email;
    std::string name;
    std::optional<std::string> image;
    Role role = Role::Member;
};

nlohmann::json to_json(const User& user); // {id, email, name, image, role}

// What a non-empty name does to a user that already exists.
enum class ExistingUser { KeepName, Rename };

// Finds the user by e-mail within the tenant, creating it (with `name`, or the
// e-mail when empty) when missing. The first user of a tenant is its
// administrator; later ones are members.
User ensure_user(store::Database& db, const std::string& tenant_id, const std::string& email,
                 const std::string& name, ExistingUser existing);
std::optional<User> find_user(store::Database& db, const std::string& tenant_id,
                              const std::string& user_id);
void set_role(store::Database& db, const std::string& tenant_id, const std::string& user_id,
              Role role);
int64_t count_admins(store::Database& db, const std::string& tenant_id);

// Creates a key for the user and returns the key text. Only its SHA-256 hash
// is stored; the text cannot be recovered afterwards.
std::string create_api_key(store::Database& db, const std::string& tenant_id,
                           const std::string& user_id);
// Looks a presented key up by its hash; revoked keys are not found.
std::optional<Principal> find_api_key(store::Database& db, const std::string& key);
std::optional<Principal> find_api_key_hash(store::Database& db, const std::string& key_hash);
// Sets the key's last_used_at to now.
void touch_api_key(store::Database& db, const std::string& key_id);
// Revokes the live keys whose shown prefix (the first 12 characters) is
// `prefix`; returns how many.
int64_t revoke_api_keys(store::Database& db, const std::string& prefix);

} // namespace zenlark::auth
