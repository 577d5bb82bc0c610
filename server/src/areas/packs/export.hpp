#pragma once

#include "store/database.hpp"

#include <nlohmann/json.hpp>
#include <string>

namespace zenlark::areas::packs {

// The tenant's set-up as a pack file that installs on an empty tenant: its
// first entity type, the institutional context, profiles, skills (with their
// latest prompts), workflows, automations and the catalogue keys of its tools.
// References that would not resolve there are left out: a palette entry that
// names no skill, a workflow with a step whose skill is gone.
nlohmann::json export_pack(store::Database& db, const std::string& tenant_id);

} // namespace zenlark::areas::packs
