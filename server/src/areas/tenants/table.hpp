#pragma once

#include "store/records.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace zenlark::areas::tenants {

// The tenants table. Its rows are not tenant-scoped records (a tenant is the
// scope), so the queries below address them by id.
const store::TableSpec& table();

// Returns the tenant id for the slug, creating the tenant when missing.
std::string ensure_tenant(store::Database& db, const std::string& slug);

// The tenant record as the interface reads it (flags as 1/0) with the budget
// used this month.
std::optional<nlohmann::json> tenant_record(store::Database& db, const std::string& tenant_id);

// Writes checked column values; false when there is no such tenant.
bool update_tenant(store::Database& db, const std::string& tenant_id,
                   const std::vector<store::ColumnValue>& values);

} // namespace zenlark::areas::tenants
