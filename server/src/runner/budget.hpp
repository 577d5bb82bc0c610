#pragma once

#include "store/database.hpp"

#include <optional>
#include <string>

namespace zenlark::runner {

// Why a run may not call a model now (the tenant has used its monthly
// budget), or nothing. A refused call never reaches a provider.
std::optional<std::string> budget_refusal(store::Database& db, const std::string& tenant_id);

} // namespace zenlark::runner
