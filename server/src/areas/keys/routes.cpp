#include "api/router.hpp"
#include "areas/keys/table.hpp"
#include "auth/authenticate.hpp"

namespace zenlark::areas {

using api::Access;
using api::Context;

namespace {
// Administrators see every key of the tenant; members their own.
http::Response list_keys(const http::Request&, Context& ctx) {
    std::optional<std::string> owner;
    if (!api::is_admin(ctx))
        owner = ctx.principal->user_id;
    auto rows = ctx.store.read(
        [&](store::Database& db) { return keys::live_keys(db, ctx.tenant_id(), owner); });
    for (auto& row : rows)
        row["current"] = row["id"] == ctx.principal->key_id;
    return http::json_data(rows);
}

http::Response delete_key(const http::Request& request, Context& ctx) {
    auto id = request.param("id");
    auto key = ctx.store.read(
        [&](store::Database& db) { return keys::find_live_key(db, ctx.tenant_id(), id); });
    if (!key)
        return http::text_error(404, "API key not found");
    if (key->user_id != ctx.principal->user_id && !api::is_admin(ctx))
        return http::text_error(403, "Only the key's owner or an administrator can revoke it");
    ctx.store.write([&](store::Database& db) { keys::revoke_key(db, ctx.tenant_id(), id); });
    auth::forget_key(key->key_hash);
    return http::json_data({{"id", id}, {"revoked", true}});
}
} // namespace

void register_keys(api::Router& router) {
    router.add("GET", "/keys", Access::Tenant, list_keys);
    router.add("DELETE", "/keys/{id}", Access::Tenant, delete_key);
}

} // namespace zenlark::areas
