#pragma once

#include <string_view>
#include <vector>

namespace zenlark::store {

class Database;

struct Migration {
    int version;
    std::string_view description;
    std::string_view sql;            // SQLite
    std::string_view postgresql_sql; // the same change on PostgreSQL
};

// All migrations in order, compiled in from server/migrations/NNN_name.sql
// (the version is NNN) and NNN_name.postgresql.sql where PostgreSQL needs
// other SQL. A schema change is a new file with the next number;
// a released file is never edited, since databases record only the numbers
// they have applied.
const std::vector<Migration>& migrations();

// Brings the database to `target_version` (default: the newest), each step in
// its own transaction. Returns the version the database is at afterwards.
// Throws when the database was written by a newer binary.
int migrate(Database& db, int target_version = -1);
int schema_version(Database& db);

} // namespace zenlark::store
