/*
 * Defines the tenants table's columns and three queries over it: finding a tenant by slug and
 * creating it when absent, reading one row as JSON with this month's spend added, and updating
 * chosen columns along with a fresh updated_at. Rows are addressed by id or slug rather than
 * through a tenant scope. Each function runs its own prepared statements on the Database it is
 * given.
 */
#include "areas/tenants/table.hpp"

#include "areas/usage/table.hpp"
#include "util/crypto.hpp"
#include "util/time.hpp"

namespace zenlark::areas::tenants {

using store::ColumnType;
using store::Database;

const store::TableSpec& table() {
    // Built once, on the first call, and shared by reference; tenant_record builds its SELECT list
    // and reads the row from this same spec, so both follow one column order.
    static const store::TableSpec spec{"tenants",
                                       {{"id", ColumnType::Text},
                                        {"slug", ColumnType::Text},
                                        {"name", ColumnType::Text},
                                        {"plan", ColumnType::Text},
                                        {"dlp_enabled", ColumnType::Integer},
                                        // Free text the caller owns: it may hold JSON or not.
                                        {"dlp_policy", ColumnType::Text},
                                        {"budget_monthly_usd", ColumnType::Real},
                                        {"custom_domain", ColumnType::Text},
                                        {"custom_subdomain", ColumnType::Text},
                                        {"custom_domain_verified", ColumnType::Integer},
                                        {"saml_enabled", ColumnType::Integer},
                                        {"oidc_enabled", ColumnType::Integer},
                                        {"oidc_issuer", ColumnType::Text},
                                        {"stripe_subscription_id", ColumnType::Text},
                                        {"onboarded_at", ColumnType::Text},
                                        {"created_at", ColumnType::Text},
                                        {"updated_at", ColumnType::Text}}};
    return spec;
}

std::string ensure_tenant(Database& db, const std::string& slug) {
    auto find = db.prepare("SELECT id FROM tenants WHERE slug = ?");
    find.bind(1, slug);
    // An existing tenant's id is returned as it is; its name and other columns are not touched.
    if (find.step())
        return find.text(0);
    // A new tenant gets a random v4 UUID and uses the slug as its name; created_at and updated_at
    // share one timestamp, and no other column is set here.
    auto id = util::uuid_v4();
    auto now = util::now_iso();
    db.prepare(
          "INSERT INTO tenants (id, slug, name, created_at, updated_at) VALUES (?, ?, ?, ?, ?)")
        .bind(1, id)
        .bind(2, slug)
        .bind(3, slug)
        .bind(4, now)
        .bind(5, now)
        .run();
    return id;
}

std::optional<nlohmann::json> tenant_record(Database& db, const std::string& tenant_id) {
    auto stmt = db.prepare(store::select_list(table()) + " WHERE id = ?");
    stmt.bind(1, tenant_id);
    // No row means no tenant, and then month_spend is never queried.
    if (!stmt.step())
        return std::nullopt;
    auto record = store::read_row(stmt, table());
    // Spend is summed for the month that contains the current time, as usage::month_of derives it.
    record["budget_used_usd"] = usage::month_spend(db, tenant_id, usage::month_of(util::now_iso()));
    return record;
}

bool update_tenant(Database& db, const std::string& tenant_id,
                   const std::vector<store::ColumnValue>& values) {
    // updated_at always takes placeholder 1. For columns name and plan this builds "UPDATE tenants
    // SET updated_at = ?, name = ?, plan = ? WHERE id = ?", which binds indexes 1, 2, 3 and 4.
    // Column names go into the SQL text as given; only the values are bound.
    std::string assignments = "updated_at = ?";
    for (const auto& value : values)
        assignments += ", " + value.column + " = ?";
    auto stmt = db.prepare("UPDATE tenants SET " + assignments + " WHERE id = ?");
    stmt.bind(1, util::now_iso());
    int index = 2;
    for (const auto& value : values)
        store::bind_value(stmt, index++, value.value);
    stmt.bind(index, tenant_id).run();
    // Because updated_at is always written, an existing tenant counts as changed even when values
    // is empty or repeats the stored values, so false means only that no row has this id.
    return db.changes() > 0;
}

} // namespace zenlark::areas::tenants
