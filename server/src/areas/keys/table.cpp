#include "areas/keys/table.hpp"

#include "util/time.hpp"

namespace zenlark::areas::keys {

nlohmann::json live_keys(store::Database& db, const std::string& tenant_id,
                         const std::optional<std::string>& user_id) {
    auto stmt = db.prepare(
        "SELECT k.id, k.prefix, k.user_id, u.name, u.email, k.created_at, k.last_used_at "
        "FROM api_keys k JOIN users u ON u.id = k.user_id "
        "WHERE k.tenant_id = ? AND k.revoked_at IS NULL AND (CAST(? AS TEXT) IS NULL OR k.user_id "
        "= ?) "
        "ORDER BY k.created_at, k.id");
    stmt.bind(1, tenant_id).bind(2, user_id).bind(3, user_id);
    auto rows = nlohmann::json::array();
    while (stmt.step()) {
        auto last_used = stmt.optional_text(6);
        rows.push_back({{"id", stmt.text(0)},
                        {"prefix", stmt.text(1)},
                        {"user_id", stmt.text(2)},
                        {"user_name", stmt.text(3)},
                        {"user_email", stmt.text(4)},
                        {"created_at", stmt.text(5)},
                        {"last_used_at", last_used ? nlohmann::json(*last_used) : nullptr}});
    }
    return rows;
}

std::optional<LiveKey> find_live_key(store::Database& db, const std::string& tenant_id,
                                     const std::string& key_id) {
    auto stmt = db.prepare("SELECT user_id, key_hash FROM api_keys "
                           "WHERE tenant_id = ? AND id = ? AND revoked_at IS NULL");
    stmt.bind(1, tenant_id).bind(2, key_id);
    if (!stmt.step())
        return std::nullopt;
    return LiveKey{stmt.text(0), stmt.text(1)};
}

void revoke_key(store::Database& db, const std::string& tenant_id, const std::string& key_id) {
    db.prepare("UPDATE api_keys SET revoked_at = ? WHERE tenant_id = ? AND id = ?")
        .bind(1, util::now_iso())
        .bind(2, tenant_id)
        .bind(3, key_id)
        .run();
}

} // namespace zenlark::areas::keys
