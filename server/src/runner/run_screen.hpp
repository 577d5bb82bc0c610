#pragma once

#include "areas/runs/table.hpp"
#include "governance/scan.hpp"
#include "store/store.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace zenlark::runner {

// The tenant's data-loss policy on one run's model call, as the chat relay
// applies it: the prompt before it goes, the reply before it is kept. Each
// enforcement is audited under the run's id.
class RunScreen {
  public:
    RunScreen(store::Store& store, const areas::runs::ClaimedRun& run);

    // Redacts `messages` in place; the run's error text when a rule blocks.
    std::optional<std::string> prompt(nlohmann::json& messages);
    // Redacts `text` in place; the run's error text when a rule blocks.
    std::optional<std::string> reply(std::string& text);

  private:
    void audit(const char* direction, governance::Findings findings);

    store::Store& m_store;
    const areas::runs::ClaimedRun& m_run;
    governance::Policy m_policy;
};

} // namespace zenlark::runner
