#include "store/usage.hpp"
#include "api/router.hpp"
#include "util/time.hpp"

namespace zenlark::api {

void register_usage(Router& router) {
    // One row per model for the current calendar month (UTC), from the usage
    // the chat relay and the run engine record.
    router.add("GET", "/tenants/current/usage", Access::Tenant,
               [](const http::Request&, Context& ctx) {
                   auto since = util::month_start_iso(util::Clock::now());
                   return http::json_data(ctx.store.read([&](store::Database& db) {
                       return store::usage_by_model(db, ctx.tenant_id(), since);
                   }));
               });
}

} // namespace zenlark::api
