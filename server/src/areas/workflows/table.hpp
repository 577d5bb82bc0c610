#pragma once

#include "store/records.hpp"

namespace zenlark::areas::workflows {

// workflows: one row per workflow; `steps` is the ordered step list as JSON,
// each step with the id the Gateway gave it when it was saved.
const store::TableSpec& table();

// What the engine reads of a workflow when its run's turn comes.
struct Step {
    std::string id, name, skill_id, input_template, model_preference;
};
struct Workflow {
    std::string name, pattern;
    nlohmann::json config; // an object
    std::vector<Step> steps;
};
std::optional<Workflow> find_workflow(store::Database& db, const std::string& tenant_id,
                                      const std::string& id);

// The stored slug, or nothing when the tenant has no such workflow.
std::optional<std::string> stored_slug(store::Database& db, const std::string& tenant_id,
                                       const std::string& id);
bool slug_taken(store::Database& db, const std::string& tenant_id, const std::string& slug);

} // namespace zenlark::areas::workflows
