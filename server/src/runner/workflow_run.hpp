#pragma once

#include "runner/run_kind.hpp"

namespace zenlark::runner {

// A run of a workflow: its steps, each one skill on a filled input template,
// combined by the workflow's pattern (sequential, parallel or qa_loop). Every
// model call is recorded as a step run while it happens.
class WorkflowRun final : public RunKind {
  public:
    std::optional<std::string> admit(store::Database& db, const std::string& tenant_id,
                                     const std::string& parent_id) const override;
    RunResult perform(store::Store& store, const Settings& settings,
                      const areas::runs::ClaimedRun& run) const override;
    void settle(store::Database&, const areas::runs::ClaimedRun&, const RunResult&) const override {
    }
    void interrupt(store::Database& db, const areas::runs::ClaimedRun& run) const override;
    std::string channels(store::Database& db, const areas::runs::ClaimedRun& run) const override {
        return parent_channels(db, "workflows", run);
    }
};

} // namespace zenlark::runner
