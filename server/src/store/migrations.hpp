#pragma once

#include <string_view>
#include <vector>

namespace zenlark::store {

class Database;

struct Migration {
    int version;
    std::string_view description;
    std::string_view sql;
};

// All migrations in order. A new schema change is appended here with the next
// version number; existing entries are never edited once released.
const std::vector<Migration>& migrations();

// Brings the database to `target_version` (default: the newest), each step in
// its own transaction. Returns the version the database is at afterwards.
// Throws when the file was written by a newer binary.
int migrate(Database& db, int target_version = -1);
int schema_version(Database& db);

} // namespace zenlark::store
