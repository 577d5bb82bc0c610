#pragma once

#include "runner/run_kind.hpp"
#include "runner/run_queue.hpp"
#include "runner/schedules.hpp"

namespace zenlark::areas::memory {

// The run kind under which compactions are queued; the run's parent is the tenant.
inline constexpr const char* compaction_kind = "memory_compaction";

// Folds each scope's uncompressed events into one new curated entry (source
// "compactor"): through the run's model with a fixed summarising prompt when
// the model router has a provider for it, else as a deterministic digest.
// Events are kept, marked compressed and linked to their entry. A scope whose
// model call fails keeps its events uncompressed for the next run.
class CompactionRun final : public runner::RunKind {
  public:
    std::optional<std::string> admit(store::Database& db, const std::string& tenant_id,
                                     const std::string& parent_id) const override;
    runner::RunResult perform(store::Store& store, const Settings& settings,
                              const runs::ClaimedRun& run) const override;
    void settle(store::Database& db, const runs::ClaimedRun& run,
                const runner::RunResult& result) const override;
};

// The minute of each day (UTC) at which the scheduler queues compactions.
inline constexpr int compaction_minute_of_day = 3 * 60;

// Queues the compaction scheduled at `minute` for every tenant with
// uncompressed events, once across the Gateways sharing the database; returns
// how many this Gateway queued.
size_t queue_compactions(store::Store& store, runner::RunQueue& runs, runner::SysMinutes minute);

} // namespace zenlark::areas::memory
