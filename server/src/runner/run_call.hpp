#pragma once

#include "areas/runs/table.hpp"
#include "config.hpp"
#include "runner/model_call.hpp"
#include "store/store.hpp"

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

namespace zenlark::runner {

// One model call of a run, under the rules a chat request meets: admitted
// against the tenant's monthly budget (a refusal sends nothing), its prompt
// and reply screened by the tenant's data-loss policy, and its usage recorded
// as soon as it ends, with its budget hold given back in the same step, so a
// run of many calls cannot spend past the cap within itself. A refusal is a
// failed completion carrying the reason.
Completion complete_for_run(store::Store& store, const Settings& settings,
                            const areas::runs::ClaimedRun& run, const std::string& model,
                            nlohmann::json messages, std::chrono::seconds timeout,
                            const nlohmann::json& tools = nlohmann::json::array());

} // namespace zenlark::runner
