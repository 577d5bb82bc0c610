#include "store/accounts.hpp"

#include "util/crypto.hpp"
#include "util/time.hpp"

namespace zenlark::store {

nlohmann::json to_json(const User& user) {
    return {{"id", user.id},
            {"email", user.email},
            {"name", user.name},
            {"image", user.image ? nlohmann::json(*user.image) : nlohmann::json(nullptr)}};
}

std::string ensure_tenant(Database& db, const std::string& slug) {
    auto find = db.prepare("SELECT id FROM tenants WHERE slug = ?");
    find.bind(1, slug);
    if (find.step())
        return find.text(0);
    auto id = util::uuid_v4();
    auto now = util::now_iso();
    db.prepare(
          "INSERT INTO tenants (id, slug, name, created_at, updated_at) VALUES (?, ?, ?, ?, ?)")
        .bind(1, id)
        .bind(2, slug)
        .bind(3, slug)
        .bind(4, now)
        .bind(5, now)
        .run();
    return id;
}

namespace {
User read_user(Statement& stmt) {
    return User{stmt.text(0), stmt.text(1), stmt.text(2), stmt.text(3), stmt.optional_text(4)};
}
} // namespace

User ensure_user(Database& db, const std::string& tenant_id, const std::string& email,
                 const std::string& name) {
    auto find = db.prepare(
        "SELECT id, tenant_id, email, name, image FROM users WHERE tenant_id = ? AND email = ?");
    find.bind(1, tenant_id).bind(2, email);
    if (find.step()) {
        User user = read_user(find);
        if (!name.empty() && name != user.name) {
            db.prepare("UPDATE users SET name = ? WHERE id = ? AND tenant_id = ?")
                .bind(1, name)
                .bind(2, user.id)
                .bind(3, tenant_id)
                .run();
            user.name = name;
        }
        return user;
    }
    User user{util::uuid_v4(), tenant_id, email, name.empty() ? email : name, std::nullopt};
    db.prepare("INSERT INTO users (id, tenant_id, email, name, created_at) VALUES (?, ?, ?, ?, ?)")
        .bind(1, user.id)
        .bind(2, tenant_id)
        .bind(3, email)
        .bind(4, user.name)
        .bind(5, util::now_iso())
        .run();
    return user;
}

std::optional<User> find_user(Database& db, const std::string& tenant_id,
                              const std::string& user_id) {
    auto find = db.prepare(
        "SELECT id, tenant_id, email, name, image FROM users WHERE tenant_id = ? AND id = ?");
    find.bind(1, tenant_id).bind(2, user_id);
    if (!find.step())
        return std::nullopt;
    return read_user(find);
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
    auto find = db.prepare(
        "SELECT tenant_id, user_id, id FROM api_keys WHERE key_hash = ? AND revoked_at IS NULL");
    find.bind(1, util::sha256_hex(key));
    if (!find.step())
        return std::nullopt;
    return Principal{find.text(0), find.text(1), find.text(2)};
}

std::optional<nlohmann::json> tenant_record(Database& db, const std::string& tenant_id) {
    auto stmt = db.prepare(
        "SELECT id, slug, name, plan, dlp_enabled, dlp_policy, budget_monthly_usd, custom_domain, "
        "custom_subdomain, custom_domain_verified, saml_enabled, oidc_enabled, oidc_issuer, "
        "stripe_subscription_id, onboarded_at, created_at, updated_at FROM tenants WHERE id = ?");
    stmt.bind(1, tenant_id);
    if (!stmt.step())
        return std::nullopt;
    auto text_or_null = [&](int column) {
        return stmt.is_null(column) ? nlohmann::json(nullptr) : nlohmann::json(stmt.text(column));
    };
    auto real_or_null = [&](int column) {
        return stmt.is_null(column) ? nlohmann::json(nullptr) : nlohmann::json(stmt.real(column));
    };
    nlohmann::json record = {
        {"id", stmt.text(0)},
        {"slug", stmt.text(1)},
        {"name", stmt.text(2)},
        {"plan", stmt.text(3)},
        {"dlp_enabled", stmt.integer(4)},
        {"dlp_policy", text_or_null(5)},
        {"budget_monthly_usd", real_or_null(6)},
        {"custom_domain", text_or_null(7)},
        {"custom_subdomain", text_or_null(8)},
        {"custom_domain_verified", stmt.integer(9)},
        {"saml_enabled", stmt.integer(10)},
        {"oidc_enabled", stmt.integer(11)},
        {"oidc_issuer", text_or_null(12)},
        {"stripe_subscription_id", text_or_null(13)},
        {"onboarded_at", text_or_null(14)},
        {"created_at", stmt.text(15)},
        {"updated_at", stmt.text(16)},
    };
    auto used = db.prepare("SELECT COALESCE(SUM(estimated_cost), 0) FROM usage_events "
                           "WHERE tenant_id = ? AND created_at >= ?");
    used.bind(1, tenant_id).bind(2, util::month_start_iso(util::Clock::now()));
    used.step();
    record["budget_used_usd"] = used.real(0);
    return record;
}

} // namespace zenlark::store
