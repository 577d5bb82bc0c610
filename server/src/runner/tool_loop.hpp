#pragma once

#include "areas/runs/table.hpp"
#include "areas/tools/connector.hpp"
#include "config.hpp"
#include "runner/model_call.hpp"
#include "store/store.hpp"

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace zenlark::runner {

// The model passes a run may take when it offers tools, as in the desktop's
// chat: each pass is one model call, and a pass that asks for tools is
// followed by another with their results.
constexpr int max_tool_passes = 10;

// The tools of a run's network connectors, offered to the model under the
// names the desktop gives them: "<prefix>__<tool>", the prefix being the
// connector's name lower-cased with every character outside a-z and 0-9 as
// "_" (one per UTF-16 unit, as the desktop's JavaScript counts).
class RunTools {
  public:
    // The record's selected tools (ids) that are network connectors and
    // answer tools/list; the others offer nothing.
    static RunTools load(store::Store& store, const Settings& settings,
                         const std::string& tenant_id, const nlohmann::json& tool_ids);

    bool empty() const { return m_definitions.empty(); }
    // OpenAI "tools": function name, description "[<connector>] <text>", parameters.
    const nlohmann::json& definitions() const { return m_definitions; }
    // Carries out one of the model's tool calls and returns what goes back
    // to it (the result's text, or why the call failed) and adds the call to
    // `record` (name, arguments, result excerpt or error, duration).
    std::string call(store::Store& store, const areas::tools::ToolCaller& caller,
                     const nlohmann::json& tool_call, nlohmann::json& record) const;

  private:
    std::vector<areas::tools::Connector> m_connectors;
    nlohmann::json m_definitions = nlohmann::json::array();
};

std::string tool_prefix(const std::string& connector_name);

struct ToolLoopResult {
    Completion completion; // the last pass's, with the passes' tokens summed
    nlohmann::json tool_calls = nlohmann::json::array();
};

// Runs passes until the model answers without asking for tools, a call
// fails, or max_tool_passes have asked for tools (an error).
ToolLoopResult run_tool_loop(store::Store& store, const Settings& settings,
                             const areas::runs::ClaimedRun& run, nlohmann::json messages,
                             const RunTools& tools, std::chrono::seconds timeout);

} // namespace zenlark::runner
