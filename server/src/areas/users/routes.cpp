/*
 * Registers the admin-only route that changes a user's role; a body may hold only a role, which
 * must parse as admin or member.
 */
#include "api/router.hpp"

namespace zenlark::areas {

namespace {
// Changes a user's role. The tenant always keeps one administrator, so
// nobody can lock everyone out of governance.
http::Response put_user(const http::Request& request, api::Context& ctx) {
    auto parsed = http::parse_json_object(request);
    if (auto* failure = std::get_if<http::Response>(&parsed))
        return *failure;
    const auto& body = std::get<nlohmann::json>(parsed);
    // Any member other than role is refused first, so a body with an extra field fails even when
    // its role is valid.
    for (const auto& [name, value] : body.items())
        if (name != "role")
            return http::text_error(400, name + " cannot be changed");
    if (!body.contains("role"))
        return http::text_error(400, "role is required");
    auto role =
        body["role"].is_string() ? auth::parse_role(body["role"].get<std::string>()) : std::nullopt;
    if (!role)
        return http::text_error(400, "role must be \"admin\" or \"member\"");
    auto id = request.param("id");
    return ctx.store.write([&](store::Database& db) {
        auto user = auth::find_user(db, ctx.tenant_id(), id);
        if (!user)
            return http::text_error(404, "User not found");
        // The admin count is taken in the same write callback as set_role. Only a change from
        // Admin to Member is guarded, so re-setting the current role always passes.
        if (user->role == auth::Role::Admin && *role == auth::Role::Member &&
            auth::count_admins(db, ctx.tenant_id()) == 1)
            return http::text_error(409, "The tenant must keep at least one administrator");
        auth::set_role(db, ctx.tenant_id(), id, *role);
        // The loaded user is updated in memory rather than read again, so the reply shows the new
        // role.
        user->role = *role;
        return http::json_data(auth::to_json(*user));
    });
}
} // namespace

void register_users(api::Router& router) {
    router.add("PUT", "/users/{id}", api::Access::Admin, put_user);
}

} // namespace zenlark::areas
