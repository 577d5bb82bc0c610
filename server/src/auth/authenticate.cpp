#include "auth/authenticate.hpp"

#include "auth/key_cache.hpp"
#include "util/crypto.hpp"

namespace zenlark::auth {

std::variant<Principal, http::Response> authenticate(const http::Request& request,
                                                     store::Store& store) {
    auto header = request.header("Authorization");
    constexpr std::string_view scheme = "Bearer ";
    if (header.size() <= scheme.size() || header.compare(0, scheme.size(), scheme) != 0)
        return http::text_error(401, "Missing API key: send Authorization: Bearer <key>");
    auto key = header.substr(scheme.size());
    auto key_hash = util::sha256_hex(key);
    // One per process: a hash of 192 random bits names one key in any database.
    static KeyCache cache;
    if (auto known = cache.find(key_hash))
        return *known;
    auto principal =
        store.read([&](store::Database& db) { return find_api_key_hash(db, key_hash); });
    if (!principal)
        return http::text_error(401, "Invalid API key");
    cache.remember(key_hash, *principal);
    return *principal;
}

} // namespace zenlark::auth
