#pragma once

#include "store/records.hpp"

namespace zenlark::store {

const TableSpec& skill_spec();
const TableSpec& skill_version_spec();

// Adds the next version of the skill (1 for the first) from checked column
// values, and returns the version record.
nlohmann::json add_skill_version(Database& db, const std::string& tenant_id,
                                 const std::string& skill_id,
                                 const std::vector<ColumnValue>& values);

// The skill with `latestVersion` (null when it has none), or nothing.
std::optional<nlohmann::json> skill_detail(Database& db, const std::string& tenant_id,
                                           const std::string& skill_id);

// Creates a skill with a first version holding `system_prompt`; the slug is
// made from the name. Returns the detail record.
nlohmann::json create_simple_skill(Database& db, const std::string& tenant_id,
                                   const std::string& name, const std::string& description,
                                   const std::string& category, const std::string& system_prompt);

bool slug_taken(Database& db, const std::string& tenant_id, const std::string& slug,
                const std::string& except_id = {});

// Lower-case name with runs of other characters as "-", at most 50
// characters, then "-" and four random base-36 characters.
std::string make_slug(const std::string& name);

} // namespace zenlark::store
