#include "store/database_url.hpp"

namespace zenlark::store {

DatabaseUrl DatabaseUrl::sqlite_in(const std::filesystem::path& data_dir) {
    return {Dialect::Sqlite, (data_dir / "gateway.db").string()};
}

std::string DatabaseUrl::redacted() const {
    if (dialect == Dialect::Sqlite)
        return "sqlite:" + target;
    // postgresql://user:password@host/… — the password sits between the
    // first ':' after the scheme and the last '@' before the path.
    auto scheme_end = target.find("://");
    auto authority_start = scheme_end == std::string::npos ? 0 : scheme_end + 3;
    auto authority_end = target.find_first_of("/?", authority_start);
    auto at = target.rfind('@', authority_end);
    if (at == std::string::npos || at < authority_start)
        return target;
    auto colon = target.find(':', authority_start);
    if (colon == std::string::npos || colon > at)
        return target;
    return target.substr(0, colon + 1) + "***" + target.substr(at);
}

std::variant<DatabaseUrl, std::string> parse_database_url(std::string_view text) {
    constexpr std::string_view sqlite_scheme = "sqlite:";
    if (text.starts_with(sqlite_scheme)) {
        auto path = text.substr(sqlite_scheme.size());
        if (path.empty())
            return std::string(
                "sqlite: needs a file path, as in sqlite:/var/lib/zenlark/gateway.db");
        return DatabaseUrl{Dialect::Sqlite, std::string(path)};
    }
    if (text.starts_with("postgresql://") || text.starts_with("postgres://"))
        return DatabaseUrl{Dialect::Postgresql, std::string(text)};
    return std::string("the database URL must start with sqlite: or postgresql://");
}

} // namespace zenlark::store
