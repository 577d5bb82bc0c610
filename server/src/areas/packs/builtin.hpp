#pragma once

#include <nlohmann/json.hpp>

namespace zenlark::areas::packs {

// The pack file of the built-in marketing agency pack.
const nlohmann::json& marketing_agency();

// The catalogue of built-in packs: each with `slug`, `name`, `description`,
// `icon`, `content` (the pack file) and `stats` (how many profiles, skills,
// workflows and automations it holds).
nlohmann::json catalogue();

} // namespace zenlark::areas::packs
