#include "api/router.hpp"

namespace zenlark::api {

namespace {
http::Response get_session(const http::Request&, Context& ctx) {
    return ctx.store.read([&](store::Database& db) {
        auto user = store::find_user(db, ctx.tenant_id(), ctx.principal->user_id);
        if (!user)
            return http::text_error(401, "The key's user no longer exists");
        auto tenant = store::tenant_record(db, ctx.tenant_id());
        return http::json_data(
            {{"user", store::to_json(*user)},
             {"tenant",
              {{"id", ctx.tenant_id()}, {"slug", tenant ? (*tenant)["slug"] : nullptr}}}});
    });
}
} // namespace

void register_session(Router& router) {
    router.add("GET", "/auth/session", Access::Tenant, get_session);
}

} // namespace zenlark::api
