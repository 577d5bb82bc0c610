#pragma once

#include "store/database.hpp"

#include <nlohmann/json.hpp>
#include <string>
#include <variant>

namespace zenlark::areas::workflows {

// The `steps` member of a workflow body (each with `name`, `skillId`,
// optional `inputTemplate` and `modelPreference`) in its stored, delivered
// form: snake_case members and a new id per step. Every skill must be one of
// the tenant's. A failure is the 400 text naming the member.
using StepsOrFailure = std::variant<nlohmann::json, std::string>;
StepsOrFailure read_steps(store::Database& db, const std::string& tenant_id,
                          const nlohmann::json& steps);

} // namespace zenlark::areas::workflows
