#pragma once

#include "store/records.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zenlark::areas::packs {

inline constexpr const char* pack_format = "zenlark-pack/v1";

// One record a pack brings, keyed by its slug, as checked column values.
struct PackRecord {
    std::string slug;
    std::vector<store::ColumnValue> values;
};
struct PackSkill {
    std::string slug;
    // The first version's values; empty when the pack gives no prompt.
    std::vector<store::ColumnValue> skill, version;
};
struct PackWorkflow {
    PackRecord record;
    // Each step as a workflow body step, with `skillSlug` in place of `skillId`.
    nlohmann::json steps;
};

struct Pack {
    std::string slug;
    std::optional<PackRecord> entity;
    std::optional<nlohmann::json> institutional; // the sections to seed
    std::vector<PackRecord> profiles;
    std::vector<PackSkill> skills;
    std::vector<PackWorkflow> workflows;
    std::vector<PackRecord> automations;
    std::vector<std::string> recommended_tools;
};

// Checks a pack file against the tables its records go to and against the
// tenant's skills (a `skillSlug` or `skillPalette` entry must name a skill of
// the pack or of the tenant). A failure is the text naming the member path,
// such as "workflows[0].steps[1].skillSlug ...".
std::variant<Pack, std::string> read_pack(store::Database& db, const std::string& tenant_id,
                                          const nlohmann::json& body);

} // namespace zenlark::areas::packs
