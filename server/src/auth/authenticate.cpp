#include "auth/authenticate.hpp"

#include "auth/key_cache.hpp"
#include "util/crypto.hpp"

namespace zenlark::auth {

namespace {
// One per process: a hash of 192 random bits names one key in any database.
KeyCache& known_keys() {
    static KeyCache cache;
    return cache;
}
} // namespace

void forget_key(const std::string& key_hash) {
    known_keys().forget(key_hash);
}

std::variant<Principal, http::Response> authenticate(const http::Request& request,
                                                     store::Store& store) {
    auto header = request.header("Authorization");
    constexpr std::string_view scheme = "Bearer ";
    if (header.size() <= scheme.size() || header.compare(0, scheme.size(), scheme) != 0)
        return http::text_error(401, "Missing API key: send Authorization: Bearer <key>");
    auto key = header.substr(scheme.size());
    auto key_hash = util::sha256_hex(key);
    auto& cache = known_keys();
    if (auto known = cache.find(key_hash))
        return *known;
    auto principal =
        store.read([&](store::Database& db) { return find_api_key_hash(db, key_hash); });
    if (!principal)
        return http::text_error(401, "Invalid API key");
    // Written when the cache misses, so "last used" is exact to the cache's
    // life without a write on every request.
    store.write([&](store::Database& db) { touch_api_key(db, principal->key_id); });
    cache.remember(key_hash, *principal);
    return *principal;
}

} // namespace zenlark::auth
