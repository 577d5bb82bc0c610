/*
 * Stores the users and API keys of tenants in SQL tables. Roles are kept as the text "admin" or
 * "member", converted by role_name and parse_role. read_user turns a row selected with
 * user_columns into a User, so the column order of that query and of read_user must match.
 * ensure_user finds or creates a user by e-mail. create_api_key keeps only a hash and a short
 * prefix of the key it returns, and find_api_key_hash, touch_api_key and revoke_api_keys work on
 * those stored forms. Every user query is scoped by tenant; a key lookup by hash is not.
 */
#include "auth/accounts.hpp"

#include "util/crypto.hpp"
#include "util/time.hpp"

namespace zenlark::auth {

using store::Database;
using store::Statement;

std::string_view role_name(Role role) {
    // Every role other than Admin names "member"; parse_role reverses this and returns nothing for
    // any other text.
    return role == Role::Admin ? "admin" : "member";
}

std::optional<Role> parse_role(std::string_view text) {
    if (text == "admin")
        return Role::Admin;
    if (text == "member")
        return Role::Member;
    return std::nullopt;
}

nlohmann::json to_json(const User& user) {
    return {{"id", user.id},
            {"email", user.email},
            {"name", user.name},
            {"image", user.image ? nlohmann::json(*user.image) : nlohmann::json(nullptr)},
            {"role", role_name(user.role)}};
}

namespace {
constexpr const char* user_columns = "SELECT id, tenant_id, email, name, image, role FROM users";

User read_user(Statement& stmt) {
    return User{stmt.text(0),          stmt.text(1),
                stmt.text(2),          stmt.text(3),
                stmt.optional_text(4), parse_role(stmt.text(5)).value_or(Role::Member)};
}

bool tenant_has_users(Database& db, const std::string& tenant_id) {
    auto stmt = db.prepare("SELECT 1 FROM users WHERE tenant_id = ? LIMIT 1");
    stmt.bind(1, tenant_id);
    return stmt.step();
}
} // namespace

User ensure_user(Database& db, const std::string& tenant_id, const std::string& email,
                 const std::string& name, ExistingUser existing) {
    auto find = db.prepare(std::string(user_columns) + " WHERE tenant_id = ? AND email = ?");
    find.bind(1, tenant_id).bind(2, email);
    if (find.step()) {
        User user = read_user(find);
        // The stored row stays unchanged under KeepName, and also with an empty name or a name
        // equal to the stored one.
        if (existing == ExistingUser::Rename && !name.empty() && name != user.name) {
            db.prepare("UPDATE users SET name = ? WHERE id = ? AND tenant_id = ?")
                .bind(1, name)
                .bind(2, user.id)
                .bind(3, tenant_id)
                .run();
            user.name = name;
        }
        return user;
    }
    // tenant_has_users is asked before the insert, so the row being created does not count itself;
    // the first e-mail seen in an empty tenant therefore becomes Admin.
    User user{util::uuid_v4(), tenant_id,
              email,           name.empty() ? email : name,
              std::nullopt,    tenant_has_users(db, tenant_id) ? Role::Member : Role::Admin};
    db.prepare("INSERT INTO users (id, tenant_id, email, name, created_at, role) "
               "VALUES (?, ?, ?, ?, ?, ?)")
        .bind(1, user.id)
        .bind(2, tenant_id)
        .bind(3, email)
        .bind(4, user.name)
        .bind(5, util::now_iso())
        .bind(6, role_name(user.role))
        .run();
    return user;
}

std::optional<User> find_user(Database& db, const std::string& tenant_id,
                              const std::string& user_id) {
    auto find = db.prepare(std::string(user_columns) + " WHERE tenant_id = ? AND id = ?");
    find.bind(1, tenant_id).bind(2, user_id);
    if (!find.step())
        return std::nullopt;
    return read_user(find);
}

void set_role(Database& db, const std::string& tenant_id, const std::string& user_id, Role role) {
    db.prepare("UPDATE users SET role = ? WHERE tenant_id = ? AND id = ?")
        .bind(1, role_name(role))
        .bind(2, tenant_id)
        .bind(3, user_id)
        .run();
}

int64_t count_admins(Database& db, const std::string& tenant_id) {
    auto stmt = db.prepare("SELECT COUNT(*) FROM users WHERE tenant_id = ? AND role = 'admin'");
    stmt.bind(1, tenant_id);
    // COUNT(*) always yields exactly one row, so the result of step() needs no check.
    stmt.step();
    return stmt.integer(0);
}

std::string create_api_key(Database& db, const std::string& tenant_id, const std::string& user_id) {
    auto key = "zl_live_" + util::random_hex(24);
    db.prepare("INSERT INTO api_keys (id, tenant_id, user_id, key_hash, prefix, created_at) "
               "VALUES (?, ?, ?, ?, ?, ?)")
        .bind(1, util::uuid_v4())
        .bind(2, tenant_id)
        .bind(3, user_id)
        .bind(4, util::sha256_hex(key))
        .bind(5, key.substr(0, 12))
        .bind(6, util::now_iso())
        .run();
    return key;
}

std::optional<Principal> find_api_key(Database& db, const std::string& key) {
    // Keys carry 192 random bits, so an unsalted hash is enough to make a
    // stolen database useless while keeping lookups a single index probe.
    return find_api_key_hash(db, util::sha256_hex(key));
}

void touch_api_key(Database& db, const std::string& key_id) {
    db.prepare("UPDATE api_keys SET last_used_at = ? WHERE id = ?")
        .bind(1, util::now_iso())
        .bind(2, key_id)
        .run();
}

int64_t revoke_api_keys(Database& db, const std::string& prefix) {
    db.prepare("UPDATE api_keys SET revoked_at = ? WHERE prefix = ? AND revoked_at IS NULL")
        .bind(1, util::now_iso())
        .bind(2, prefix)
        .run();
    // changes() reports the rows touched by the last statement. Keys already revoked are excluded
    // by the WHERE clause, so they are not counted again. The prefix holds only 4 random
    // characters, so more than one key may match it.
    return db.changes();
}

std::optional<Principal> find_api_key_hash(Database& db, const std::string& key_hash) {
    auto find = db.prepare(
        "SELECT tenant_id, user_id, id FROM api_keys WHERE key_hash = ? AND revoked_at IS NULL");
    find.bind(1, key_hash);
    if (!find.step())
        return std::nullopt;
    return Principal{find.text(0), find.text(1), find.text(2)};
}

} // namespace zenlark::auth
