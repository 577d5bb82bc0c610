#pragma once

#include <string>
#include <string_view>

namespace zenlark::store {

struct NumberedSql {
    std::string sql;
    int parameters = 0; // the highest parameter number used
};

// Rewrites SQLite-style parameters (`?`, `?N`) as PostgreSQL's `$N`, with
// SQLite's numbering: a bare `?` takes one more than the highest number so far.
// Quoted strings, quoted names and comments are left as they are.
NumberedSql number_parameters(std::string_view sql);

} // namespace zenlark::store
