#include "store/migrations.hpp"

#include "store/database.hpp"
#include "util/time.hpp"

#include <string>

namespace zenlark::store {

namespace {
int recorded_version(Database& db) {
    auto stmt = db.prepare("SELECT COALESCE(MAX(version), 0) FROM schema_version");
    stmt.step();
    return static_cast<int>(stmt.integer(0));
}

// Made under the write lock: two Gateways starting together on one PostgreSQL
// database would otherwise race to create it.
void create_version_table(Database& db) {
    WriteTransaction tx(db);
    db.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL, "
            "description TEXT NOT NULL, applied_at TEXT NOT NULL)");
    tx.commit();
}
} // namespace

int schema_version(Database& db) {
    create_version_table(db);
    return recorded_version(db);
}

int migrate(Database& db, int target_version) {
    const auto& list = migrations();
    if (target_version < 0)
        target_version = list.back().version;
    int current = schema_version(db);
    if (current > list.back().version)
        throw DatabaseError("the database was written by a newer zenlark-gateway (schema " +
                            std::to_string(current) + ", this binary knows " +
                            std::to_string(list.back().version) + ")");
    for (const auto& migration : list) {
        if (migration.version <= current || migration.version > target_version)
            continue;
        WriteTransaction tx(db);
        // Re-check under the write lock: another process may have migrated meanwhile.
        if (recorded_version(db) >= migration.version)
            continue;
        db.exec(db.dialect() == Dialect::Sqlite ? migration.sql : migration.postgresql_sql);
        db.prepare("INSERT INTO schema_version (version, description, applied_at) VALUES (?, ?, ?)")
            .bind(1, migration.version)
            .bind(2, migration.description)
            .bind(3, util::now_iso())
            .run();
        tx.commit();
        current = migration.version;
    }
    return current;
}

} // namespace zenlark::store
