/*
 * Stores, removes and reads the sealed key that each tenant and tool pair may hold in
 * connector_keys. The value goes in and comes out as sealed text and is never opened here.
 */
#include "areas/tools/keys.hpp"

#include "util/time.hpp"

namespace zenlark::areas::tools {

void put_sealed_key(store::Database& db, const std::string& tenant_id, const std::string& tool_id,
                    const std::string& sealed) {
    // Upserts on the (tenant_id, tool_id) conflict target, so a second put replaces sealed and
    // updated_at instead of adding a row.
    db.prepare("INSERT INTO connector_keys (tenant_id, tool_id, sealed, updated_at) "
               "VALUES (?, ?, ?, ?) ON CONFLICT (tenant_id, tool_id) "
               "DO UPDATE SET sealed = excluded.sealed, updated_at = excluded.updated_at")
        .bind(1, tenant_id)
        .bind(2, tool_id)
        .bind(3, sealed)
        .bind(4, util::now_iso())
        .run();
}

void delete_key(store::Database& db, const std::string& tenant_id, const std::string& tool_id) {
    // Deleting a pair that has no key changes nothing and is not reported.
    db.prepare("DELETE FROM connector_keys WHERE tenant_id = ? AND tool_id = ?")
        .bind(1, tenant_id)
        .bind(2, tool_id)
        .run();
}

std::optional<std::string> sealed_key(store::Database& db, const std::string& tenant_id,
                                      const std::string& tool_id) {
    auto stmt = db.prepare("SELECT sealed FROM connector_keys WHERE tenant_id = ? AND tool_id = ?");
    stmt.bind(1, tenant_id).bind(2, tool_id);
    // nullopt means no key is stored for this pair.
    if (!stmt.step())
        return std::nullopt;
    return stmt.text(0);
}

} // namespace zenlark::areas::tools
