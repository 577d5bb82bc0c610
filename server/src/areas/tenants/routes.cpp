/*
 * Serves the current tenant at /tenants/current: any tenant user may read it, and only Admin
 * access may change it. put_current runs every body member through validate_member first, so one
 * invalid or unknown member rejects the whole request with 400 before anything is written. The
 * accepted changes are then applied in one write, and the answer is the tenant record as read back
 * afterwards.
 */
#include "api/router.hpp"
#include "areas/tenants/table.hpp"

#include <cmath>

namespace zenlark::areas {

using api::Access;
using api::Context;

namespace {
http::Response get_current(const http::Request&, Context& ctx) {
    auto record = ctx.store.read(
        [&](store::Database& db) { return tenants::tenant_record(db, ctx.tenant_id()); });
    if (!record)
        return http::text_error(404, "Tenant not found");
    return http::json_data(*record);
}

using Change = store::ColumnValue;

// The tenant's own members are written under their column names; these texts
// predate the table rules other areas share, and the interface shows them.
std::variant<Change, std::string> validate_member(const std::string& name,
                                                  const nlohmann::json& value) {
    if (name == "name") {
        // An empty name is refused along with non-text values.
        if (!value.is_string() || value.get<std::string>().empty())
            return "name must be a non-empty string";
        return Change{"name", value};
    }
    if (name == "dlp_enabled") {
        // true and false are stored as 1 and 0, so true and 1 end up the same; 2 or a fractional
        // number is refused.
        if (value.is_boolean())
            return Change{"dlp_enabled", value.get<bool>() ? 1 : 0};
        if (value.is_number_integer() && (value.get<int64_t>() == 0 || value.get<int64_t>() == 1))
            return Change{"dlp_enabled", value};
        return "dlp_enabled must be 1 or 0";
    }
    if (name == "dlp_policy") {
        if (value.is_null() || value.is_string())
            return Change{"dlp_policy", value};
        // Readers expect JSON serialised as text; accept an object and store its text.
        if (value.is_object())
            return Change{"dlp_policy", value.dump()};
        return "dlp_policy must be JSON text or null";
    }
    if (name == "budget_monthly_usd") {
        // null stores no budget; negative and non-finite numbers are refused.
        if (value.is_null())
            return Change{"budget_monthly_usd", value};
        if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < 0)
            return "budget_monthly_usd must be a non-negative number or null";
        return Change{"budget_monthly_usd", value};
    }
    if (name == "onboarded_at") {
        // Any text is accepted; its form as a date-time is not checked here.
        if (value.is_null() || value.is_string())
            return Change{"onboarded_at", value};
        return "onboarded_at must be a date-time text or null";
    }
    // Every other member, including id, is refused, which fails the whole request.
    return name + " cannot be changed";
}

http::Response put_current(const http::Request& request, Context& ctx) {
    auto parsed = http::parse_json_object(request);
    if (auto* failure = std::get_if<http::Response>(&parsed))
        return *failure;
    const auto& body = std::get<nlohmann::json>(parsed);

    std::vector<Change> changes;
    // Checking every member before the write means no partial change is stored when a later member
    // is invalid.
    for (const auto& [name, value] : body.items()) {
        auto result = validate_member(name, value);
        if (auto* message = std::get_if<std::string>(&result))
            return http::text_error(400, *message);
        changes.push_back(std::get<Change>(result));
    }

    auto record = ctx.store.write([&](store::Database& db) -> std::optional<nlohmann::json> {
        // An empty body skips the update and just returns the record; update_tenant returning
        // false is answered as 404.
        if (!changes.empty() && !tenants::update_tenant(db, ctx.tenant_id(), changes))
            return std::nullopt;
        return tenants::tenant_record(db, ctx.tenant_id());
    });
    if (!record)
        return http::text_error(404, "Tenant not found");
    return http::json_data(*record);
}
} // namespace

void register_tenants(api::Router& router) {
    router.add("GET", "/tenants/current", Access::Tenant, get_current);
    router.add("PUT", "/tenants/current", Access::Admin, put_current);
}

} // namespace zenlark::areas
