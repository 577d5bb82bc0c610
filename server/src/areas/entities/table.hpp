#pragma once

#include "store/records.hpp"

#include <optional>
#include <string>

namespace zenlark::areas::entities {

const store::TableSpec& type_table();
const store::TableSpec& entity_table();
const store::TableSpec& project_table();

// The stored schema of the tenant's type with this slug; nothing when no such type.
std::optional<nlohmann::json> type_schema(store::Database& db, const std::string& tenant_id,
                                          const std::string& slug);
bool type_slug_taken(store::Database& db, const std::string& tenant_id, const std::string& slug);

struct EntityFilter {
    std::string type;   // empty: every type
    std::string status; // empty: every status
    int page = 1;
    int per_page = 50;
};
// By name, ignoring case.
nlohmann::json list_entities(store::Database& db, const std::string& tenant_id,
                             const EntityFilter& filter);

nlohmann::json list_projects(store::Database& db, const std::string& tenant_id,
                             const std::string& entity_id);

} // namespace zenlark::areas::entities
