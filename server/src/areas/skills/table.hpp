#pragma once

#include "store/records.hpp"

namespace zenlark::areas::skills {

// skills, and skill_versions: each version of a skill's prompt and settings.
const store::TableSpec& skill_table();
const store::TableSpec& version_table();

// Adds the next version of the skill (1 for the first) from checked column
// values, and returns the version record.
nlohmann::json add_skill_version(store::Database& db, const std::string& tenant_id,
                                 const std::string& skill_id,
                                 const std::vector<store::ColumnValue>& values);

// The skill with `latestVersion` (null when it has none), or nothing.
std::optional<nlohmann::json> skill_detail(store::Database& db, const std::string& tenant_id,
                                           const std::string& skill_id);
// Newest first.
nlohmann::json list_versions(store::Database& db, const std::string& tenant_id,
                             const std::string& skill_id);
void delete_versions(store::Database& db, const std::string& tenant_id,
                     const std::string& skill_id);

// Creates a skill with a first version holding `system_prompt`; the slug is
// made from the name. Returns the detail record.
nlohmann::json create_simple_skill(store::Database& db, const std::string& tenant_id,
                                   const std::string& name, const std::string& description,
                                   const std::string& category, const std::string& system_prompt);

bool slug_taken(store::Database& db, const std::string& tenant_id, const std::string& slug,
                const std::string& except_id = {});

// Lower-case name with runs of other characters as "-", at most 50
// characters, then "-" and four random base-36 characters.
std::string make_slug(const std::string& name);

} // namespace zenlark::areas::skills
