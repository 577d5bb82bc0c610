#include "api/router.hpp"
#include "areas/tenants/table.hpp"

namespace zenlark::areas {

namespace {
http::Response get_session(const http::Request&, api::Context& ctx) {
    return ctx.store.read([&](store::Database& db) {
        auto user = auth::find_user(db, ctx.tenant_id(), ctx.principal->user_id);
        if (!user)
            return http::text_error(401, "The key's user no longer exists");
        auto tenant = tenants::tenant_record(db, ctx.tenant_id());
        return http::json_data(
            {{"user", auth::to_json(*user)},
             {"tenant", {{"id", ctx.tenant_id()}, {"slug", tenant ? (*tenant)["slug"] : nullptr}}},
             // The interface derives the receiving address from the user's
             // e-mail and this domain, as the mail intake does.
             {"inbox_domain", ctx.settings.inbox_domain}});
    });
}
} // namespace

void register_session(api::Router& router) {
    router.add("GET", "/auth/session", api::Access::Tenant, get_session);
}

} // namespace zenlark::areas
