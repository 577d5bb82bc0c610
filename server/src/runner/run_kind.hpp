#pragma once

#include "areas/runs/table.hpp"
#include "config.hpp"
#include "store/store.hpp"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zenlark::runner {

struct RunResult {
    // The queue measures duration_ms itself. Model calls record their own
    // usage as they end (see complete_for_run).
    areas::runs::Outcome outcome;

    // A run that ended in an error before spending anything.
    static RunResult failed(std::string message) {
        RunResult result;
        result.outcome.status = "error";
        result.outcome.error_message = std::move(message);
        return result;
    }
};

// What one kind of run does (assistant, automation, later workflows). The
// queue moves runs between states and calls these; it knows no kind.
class RunKind {
  public:
    virtual ~RunKind() = default;
    // Inside the enqueue transaction: the model to record for a new run, or
    // nothing when the tenant has no such parent (then nothing is queued).
    virtual std::optional<std::string> admit(store::Database& db, const std::string& tenant_id,
                                             const std::string& parent_id) const = 0;
    // On a run worker, outside any transaction; may block for minutes.
    // Expected failures are an outcome with status "error", never a throw.
    virtual RunResult perform(store::Store& store, const Settings& settings,
                              const areas::runs::ClaimedRun& run) const = 0;
    // Inside the transaction that records the outcome: the parent's own
    // bookkeeping (its last-run fields).
    virtual void settle(store::Database& db, const areas::runs::ClaimedRun& run,
                        const RunResult& result) const = 0;
    // Inside the transaction that marks an abandoned run of this kind
    // interrupted (at start-up, or when its Gateway's lease lapsed): the
    // kind's own rows of that run.
    virtual void interrupt(store::Database&, const areas::runs::ClaimedRun&) const {}
    // Inside the transaction that records the outcome: the delivery channels
    // the run's record names (JSON text of an array), which decide whether its
    // output waits for approval.
    virtual std::string channels(store::Database&, const areas::runs::ClaimedRun&) const {
        return "[]";
    }
};

// The `channels` column of the run's parent row in `table` (compiled in,
// never from a request); "[]" when the row is gone.
std::string parent_channels(store::Database& db, const std::string& table,
                            const areas::runs::ClaimedRun& run);

// Run kinds by the name stored in a run's parent_kind.
class RunKinds {
  public:
    void add(std::string name, std::shared_ptr<const RunKind> kind);
    const RunKind* find(const std::string& name) const;

  private:
    std::map<std::string, std::shared_ptr<const RunKind>> m_kinds;
};

// The kinds this Gateway runs; a new kind is one line in run_kinds.cpp.
RunKinds standard_run_kinds();

} // namespace zenlark::runner
