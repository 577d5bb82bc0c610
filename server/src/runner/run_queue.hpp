#pragma once

#include "config.hpp"
#include "runner/run_kind.hpp"
#include "store/store.hpp"

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zenlark::runner {

struct RunRequest {
    std::string kind; // a name in the queue's RunKinds: "assistant", "automation", ...
    std::string tenant_id;
    std::string user_id; // empty for runs no user started (webhooks, schedules)
    std::string parent_id;
    std::string trigger_type; // "manual", "webhook", "schedule", ...
    std::optional<std::string> trigger_source;
    std::string input; // empty: the instructions alone
};

enum class RunEnd {
    Recorded,   // the run ended and its row holds the outcome
    Deleted,    // the row went away first (its parent was deleted)
    Unrecorded, // the outcome could not be written (logged); the row says running
};

// Called once, on a run worker, when a run has ended. `record` is the run's
// row (detail form) when Recorded, else null.
using RunFinished = std::function<void(RunEnd end, const nlohmann::json& record)>;

// Called inside the transaction that records a successful run, with the
// channels its record names (see RunKind::channels) and its output.
using RunOutput = std::function<void(store::Database& db, const areas::runs::ClaimedRun& run,
                                     const std::string& channels, const std::string& output)>;

// The one way runs happen: triggers add queued rows, and a bounded pool of run
// workers (separate from the request workers) takes them oldest first, so a
// slow model never holds a request worker. Thread-safe.
class RunQueue {
  public:
    RunQueue(store::Store& store, const Settings& settings, RunKinds kinds, size_t worker_count);
    ~RunQueue();
    RunQueue(const RunQueue&) = delete;
    RunQueue& operator=(const RunQueue&) = delete;

    // Marks runs abandoned by a process that died interrupted (they may have
    // been half done, so they are not repeated), then starts the workers and
    // the lease keeper. Runs left queued never started and are taken as usual.
    // Several Gateways may share the database: each claims a run under a
    // lease it renews while the run goes on, and any of them interrupts runs
    // whose lease lapsed.
    void start();
    // Adds a listener for run outputs; call before start().
    void on_output(RunOutput listener);
    // Stops taking runs and waits for the runs under way; queued runs stay
    // queued for the next start. Call before the executors that await
    // RunFinished callbacks go away.
    void stop();

    // Adds a queued run and returns its record (detail form), or nothing when
    // the kind finds no such parent for the tenant. `on_finished` is
    // registered before any worker can take the run. Blocks on the store.
    std::optional<nlohmann::json> enqueue(const RunRequest& request, RunFinished on_finished = {});

    // Blocks until no run is queued or under way (needs started workers).
    void wait_until_idle();

  private:
    void work();
    void keep_leases();
    areas::runs::Lease lease() const;
    void execute(const areas::runs::ClaimedRun& run);
    RunResult perform(const areas::runs::ClaimedRun& run);
    std::optional<nlohmann::json> record_outcome(const areas::runs::ClaimedRun& run,
                                                 const RunResult& result);
    void notify_finished(const std::string& run_id, RunEnd end, const nlohmann::json& record);
    void drop_vanished_waiters();

    store::Store& m_store;
    const Settings& m_settings;
    RunKinds m_kinds;
    size_t m_worker_count;
    std::vector<std::thread> m_workers;
    std::thread m_lease_keeper;
    const std::string m_owner; // names this process's leases

    std::mutex m_mutex;
    std::condition_variable m_wake;    // a run was queued, or stop
    std::condition_variable m_settled; // a run ended
    std::condition_variable m_stop;    // stop, for the lease keeper
    uint64_t m_generation = 0;         // counts enqueues, so a wake-up is never lost
    size_t m_under_way = 0;
    bool m_stopping = false;
    std::map<std::string, RunFinished> m_waiters;
    std::vector<RunOutput> m_output_listeners;
};

} // namespace zenlark::runner
