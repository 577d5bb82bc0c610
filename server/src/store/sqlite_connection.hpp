#pragma once

#include "store/connection.hpp"

#include <string>

namespace zenlark::store {

// A connection to a SQLite file, created when missing, in WAL mode.
std::unique_ptr<Connection> open_sqlite(const std::string& path);

} // namespace zenlark::store
