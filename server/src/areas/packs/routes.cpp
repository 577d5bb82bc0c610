#include "api/router.hpp"
#include "areas/packs/builtin.hpp"
#include "areas/packs/export.hpp"
#include "areas/packs/install.hpp"

namespace zenlark::areas {

using namespace api;
using json = nlohmann::json;

namespace {

// The pack is checked and installed in one transaction, so the tenant's
// skills it resolves against cannot change in between, and a refused pack
// has written nothing.
http::Response install(const http::Request& request, Context& ctx) {
    auto parsed = http::parse_json_object(request);
    if (auto* failure = std::get_if<http::Response>(&parsed))
        return *failure;
    return ctx.store.write([&](store::Database& db) {
        auto pack = packs::read_pack(db, ctx.tenant_id(), std::get<json>(parsed));
        if (auto* failure = std::get_if<std::string>(&pack))
            return http::text_error(400, *failure);
        return http::json_data(
            packs::install_pack(db, ctx.tenant_id(), std::get<packs::Pack>(pack)));
    });
}

} // namespace

void register_packs(Router& router) {
    router.add("GET", "/packs", Access::Tenant,
               [](const http::Request&, Context&) { return http::json_data(packs::catalogue()); });
    router.add("POST", "/packs/install", Access::Tenant, install);
    router.add("GET", "/packs/export", Access::Tenant, [](const http::Request&, Context& ctx) {
        return http::json_data(ctx.store.read(
            [&](store::Database& db) { return packs::export_pack(db, ctx.tenant_id()); }));
    });
}

} // namespace zenlark::areas
