#include "auth/authenticate.hpp"

namespace zenlark::auth {

std::variant<Principal, http::Response> authenticate(const http::Request& request,
                                                     store::Store& store) {
    auto header = request.header("Authorization");
    constexpr std::string_view scheme = "Bearer ";
    if (header.size() <= scheme.size() || header.compare(0, scheme.size(), scheme) != 0)
        return http::text_error(401, "Missing API key: send Authorization: Bearer <key>");
    auto key = header.substr(scheme.size());
    auto principal = store.read([&](store::Database& db) { return find_api_key(db, key); });
    if (!principal)
        return http::text_error(401, "Invalid API key");
    return *principal;
}

} // namespace zenlark::auth
