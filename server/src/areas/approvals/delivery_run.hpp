#pragma once

#include "runner/run_kind.hpp"

#include <nlohmann/json.hpp>

namespace zenlark::areas::approvals {

// The run kind under which an approved gate's output goes out; the run's
// parent is the gate, its user the approver (whose inbox the inbox channel
// fills).
inline constexpr const char* delivery_kind = "gate_delivery";

// Sends an approved gate's output to the channels it has not reached yet:
// every channel of `deliver_to` the first time, the failed ones of the last
// attempt after that. Keeps the merged outcome on the gate and as the run's
// output. On a run worker, so a slow webhook or relay never holds a request
// worker.
class DeliveryRun final : public runner::RunKind {
  public:
    // Only an approved gate with no delivery of it queued or under way.
    std::optional<std::string> admit(store::Database& db, const std::string& tenant_id,
                                     const std::string& parent_id) const override;
    runner::RunResult perform(store::Store& store, const Settings& settings,
                              const runs::ClaimedRun& run) const override;
    void settle(store::Database& db, const runs::ClaimedRun& run,
                const runner::RunResult& result) const override;
    // A first delivery cut off by a stop reports every channel failed, so the
    // gate can be retried; a cut-off retry leaves the failures it retried.
    void interrupt(store::Database& db, const runs::ClaimedRun& run) const override;
};

// The delivery outcome a delivery run recorded as its output; null before
// it ends or when it could not deliver at all.
nlohmann::json delivery_of_run(const nlohmann::json& run);

} // namespace zenlark::areas::approvals
