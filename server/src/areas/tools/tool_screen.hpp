#pragma once

#include "governance/policy.hpp"
#include "governance/scan.hpp"
#include "store/store.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace zenlark::areas::tools {

// Who calls a connector's tool, for the audit.
struct ToolCaller {
    std::string tenant_id;
    std::string user_id;    // empty for runs no user started
    std::string source;     // "api" or "run"
    std::string request_id; // the run's id, or one made for the request
};

// The tenant's data-loss policy on one tool call: every text in the
// arguments before they go out, the text parts of the result before anyone
// sees them. Each enforcement is audited under the caller's request id.
class ToolScreen {
  public:
    ToolScreen(store::Store& store, const ToolCaller& caller);

    // Redacts in place; the refusal text naming the rule when one blocks.
    std::optional<std::string> arguments(nlohmann::json& arguments);
    std::optional<std::string> result(nlohmann::json& result);

  private:
    void audit(const char* direction, governance::Findings findings);

    store::Store& m_store;
    const ToolCaller& m_caller;
    governance::Policy m_policy;
};

} // namespace zenlark::areas::tools
