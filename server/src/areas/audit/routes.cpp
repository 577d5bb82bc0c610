#include "api/router.hpp"
#include "governance/audit.hpp"
#include "governance/tool_audit.hpp"

#include <algorithm>
#include <charconv>

namespace zenlark::areas {

namespace {
constexpr int64_t default_limit = 100;
constexpr int64_t most_rows = 1000;

int64_t read_limit(const std::string& text) {
    int64_t limit = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), limit);
    if (error != std::errc() || end != text.data() + text.size() || limit <= 0)
        return default_limit;
    return std::min(limit, most_rows);
}
} // namespace

void register_audit(api::Router& router) {
    // Every data-loss enforcement, newest first; rows never hold matched text.
    router.add("GET", "/tenants/current/audit", api::Access::Admin,
               [](const http::Request& request, api::Context& ctx) {
                   auto limit = read_limit(request.query_value("limit"));
                   return http::json_data(ctx.store.read([&](store::Database& db) {
                       return governance::audit_rows(db, ctx.tenant_id(), limit);
                   }));
               });
    // Every call of a connector's tool through the Gateway, newest first;
    // rows never hold arguments or results.
    router.add("GET", "/tenants/current/audit/tools", api::Access::Admin,
               [](const http::Request& request, api::Context& ctx) {
                   auto limit = read_limit(request.query_value("limit"));
                   return http::json_data(ctx.store.read([&](store::Database& db) {
                       return governance::tool_call_rows(db, ctx.tenant_id(), limit);
                   }));
               });
}

} // namespace zenlark::areas
