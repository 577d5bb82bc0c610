#pragma once

#include "store/connection.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

namespace zenlark::store {

// Where the Gateway keeps its data: a SQLite file (the default, in the data
// directory) or a PostgreSQL database that several Gateways can share.
struct DatabaseUrl {
    Dialect dialect = Dialect::Sqlite;
    std::string target; // the SQLite file's path, or the libpq connection URI

    static DatabaseUrl sqlite_in(const std::filesystem::path& data_dir);
    // The URL with any password replaced by "***", for logs and errors.
    std::string redacted() const;
};

// Reads `sqlite:PATH` or `postgresql://…` (also `postgres://…`). Answers the
// text of what is wrong instead when the URL cannot be used.
std::variant<DatabaseUrl, std::string> parse_database_url(std::string_view text);

} // namespace zenlark::store
