#pragma once

#include "runner/run_kind.hpp"

namespace zenlark::runner {

// A run of a record that holds instructions for the model (assistants,
// automations): the instructions and the run's input go through the model
// router once; the record gets its last-run fields and the tenant a usage row.
class InstructionRun final : public RunKind {
  public:
    // `table` is the parent table, compiled in (never from a request).
    explicit InstructionRun(std::string table);

    std::optional<std::string> admit(store::Database& db, const std::string& tenant_id,
                                     const std::string& parent_id) const override;
    RunResult perform(store::Store& store, const Settings& settings,
                      const areas::runs::ClaimedRun& run) const override;
    void settle(store::Database& db, const areas::runs::ClaimedRun& run,
                const RunResult& result) const override;
    std::string channels(store::Database& db, const areas::runs::ClaimedRun& run) const override;

  private:
    std::string m_table;
};

// Used when a parent names no model preference: ZENLARK_RUN_MODEL, else a default.
std::string default_run_model();

} // namespace zenlark::runner
