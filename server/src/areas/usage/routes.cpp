#include "api/router.hpp"
#include "areas/usage/table.hpp"
#include "util/time.hpp"

namespace zenlark::areas {

void register_usage(api::Router& router) {
    // One row per model for the current calendar month (UTC), from the usage
    // the chat relay and the run engine record.
    router.add("GET", "/tenants/current/usage", api::Access::Tenant,
               [](const http::Request&, api::Context& ctx) {
                   auto since = util::month_start_iso(util::Clock::now());
                   return http::json_data(ctx.store.read([&](store::Database& db) {
                       return usage::usage_by_model(db, ctx.tenant_id(), since);
                   }));
               });
}

} // namespace zenlark::areas
