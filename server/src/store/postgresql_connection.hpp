#pragma once

#include "store/connection.hpp"
#include "store/database_url.hpp"

namespace zenlark::store {

// A connection to a PostgreSQL database through libpq.
std::unique_ptr<Connection> open_postgresql(const DatabaseUrl& url);

} // namespace zenlark::store
