/*
 * Reads the caller's role from the store on every call; a user row that is missing or not Admin
 * means not an administrator.
 */
#include "api/context.hpp"

namespace zenlark::api {

bool is_admin(Context& ctx) {
    auto user = ctx.store.read([&](store::Database& db) {
        return auth::find_user(db, ctx.tenant_id(), ctx.principal->user_id);
    });
    return user && user->role == auth::Role::Admin;
}

http::Response admin_only() {
    return http::text_error(403, "Only an administrator can change governance settings");
}

} // namespace zenlark::api
