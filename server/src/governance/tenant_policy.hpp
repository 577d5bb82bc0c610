#pragma once

#include "governance/policy.hpp"
#include "store/database.hpp"

#include <string>

namespace zenlark::governance {

// The tenant's policy as its record stands now (one row read); a tenant that
// does not exist has none in force.
Policy tenant_policy(store::Database& db, const std::string& tenant_id);

} // namespace zenlark::governance
