/*
 * A database-backed run queue for one Gateway process. enqueue admits and inserts a queued row in
 * a single write, optionally registering a callback for its end. Worker threads claim runs under a
 * lease named by m_owner and perform them outside any transaction. A worker then records the
 * outcome, the kind's settlement and the output listeners in one write, and finally calls the
 * waiter. A lease-keeper thread renews this process's leases and interrupts runs whose leases
 * lapsed. m_mutex guards the stop flag, the generation counter, the under-way count and the
 * waiters. Listeners are added without a lock, so on_output comes before start.
 */
#include "runner/run_queue.hpp"

#include "util/crypto.hpp"
#include "util/time.hpp"

#include <iostream>

namespace zenlark::runner {

using json = nlohmann::json;
using namespace std::chrono_literals;

namespace {
// How often an idle worker looks at the table without being woken: picks up
// runs that another process queued and notices waiters whose run was deleted.
constexpr auto idle_poll = 5s;
} // namespace

RunQueue::RunQueue(store::Store& store, const Settings& settings, RunKinds kinds,
                   size_t worker_count)
    : m_store(store), m_settings(settings), m_kinds(std::move(kinds)), m_worker_count(worker_count),
      m_owner(util::uuid_v4()) {}

RunQueue::~RunQueue() {
    stop();
}

namespace {
// Marks abandoned runs (and the kinds' rows of them) interrupted; returns how many.
int64_t interrupt_abandoned(store::Store& store, const RunKinds& kinds, bool all) {
    return store.write([&](store::Database& db) {
        // The kind is looked up per run. A run of a kind not registered here is still interrupted,
        // but gets no kind-specific cleanup.
        auto interrupted = areas::runs::interrupt_abandoned(db, util::now_iso(), all);
        for (const auto& run : interrupted)
            if (const auto* kind = kinds.find(run.kind))
                kind->interrupt(db, run);
        return static_cast<int64_t>(interrupted.size());
    });
}
} // namespace

void RunQueue::start() {
    // Passed as interrupt_abandoned's `all` flag at start-up. The periodic check in keep_leases
    // always passes false.
    bool sole_gateway = m_store.dialect() == store::Dialect::Sqlite;
    auto interrupted = interrupt_abandoned(m_store, m_kinds, sole_gateway);
    if (interrupted > 0)
        std::cerr << "runs: " << interrupted
                  << " run(s) left under way by an earlier process are now interrupted"
                  << std::endl;
    std::lock_guard lock(m_mutex);
    // Reset here, so a queue that was stopped can be started again.
    m_stopping = false;
    for (size_t i = 0; i < m_worker_count; ++i)
        m_workers.emplace_back([this] { work(); });
    m_lease_keeper = std::thread([this] { keep_leases(); });
}

areas::runs::Lease RunQueue::lease() const {
    // A lease is this queue's owner id with an expiry run_lease_seconds from now.
    return {m_owner, util::iso_time(util::Clock::now() +
                                    std::chrono::seconds(m_settings.run_lease_seconds))};
}

void RunQueue::keep_leases() {
    // Renewed three times a lease, so one slow round does not let it lapse.
    auto period = std::chrono::milliseconds(m_settings.run_lease_seconds * 1000 / 3);
    std::unique_lock lock(m_mutex);
    // The wait returns true only once stopping is set, which ends the loop. A timeout runs one
    // renewal round.
    while (!m_stop.wait_for(lock, period, [this] { return m_stopping; })) {
        // The mutex is released during store work, so workers and enqueue are not held up by a
        // slow write.
        lock.unlock();
        try {
            m_store.write([&](store::Database& db) { areas::runs::renew_leases(db, lease()); });
            if (auto interrupted = interrupt_abandoned(m_store, m_kinds, false); interrupted > 0)
                std::cerr << "runs: " << interrupted
                          << " run(s) whose Gateway stopped renewing their lease are now "
                             "interrupted"
                          << std::endl;
        } catch (const std::exception& error) {
            // A failed round is logged and the keeper tries again next period.
            std::cerr << "runs: keeping leases: " << error.what() << std::endl;
        }
        lock.lock();
    }
}

void RunQueue::on_output(RunOutput listener) {
    m_output_listeners.push_back(std::move(listener));
}

void RunQueue::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    // Both condition variables are notified: idle workers wait on m_wake, and the lease keeper
    // waits on m_stop.
    m_stop.notify_all();
    for (auto& worker : m_workers)
        worker.join();
    m_workers.clear();
    if (m_lease_keeper.joinable())
        m_lease_keeper.join();
    std::lock_guard lock(m_mutex);
    // Waiters still registered are dropped without being called.
    m_waiters.clear();
}

std::optional<json> RunQueue::enqueue(const RunRequest& request, RunFinished on_finished) {
    const auto* kind = m_kinds.find(request.kind);
    // An unregistered kind here is a programming error, so it throws instead of returning nothing.
    if (!kind)
        throw std::logic_error("no run kind named " + request.kind);
    std::string waiter;
    std::optional<json> record;
    try {
        record = m_store.write([&](store::Database& db) -> std::optional<json> {
            // admit runs in the same write as the insert. When it finds no parent, nothing is
            // inserted and the caller gets no record.
            auto model = kind->admit(db, request.tenant_id, request.parent_id);
            if (!model)
                return std::nullopt;
            auto id = areas::runs::insert_queued(db, request.tenant_id,
                                                 {request.kind, request.parent_id, request.user_id,
                                                  request.trigger_type, request.trigger_source,
                                                  request.input, *model});
            // Registered while the write lock is held: no worker can take the
            // run (claiming is a write) before its waiter is known.
            if (on_finished) {
                std::lock_guard lock(m_mutex);
                m_waiters[id] = std::move(on_finished);
                waiter = id;
            }
            return store::find_record(db, areas::runs::detail_spec(), request.tenant_id, id);
        });
    } catch (...) {
        // Removes a waiter registered before the write failed. When none was registered, the empty
        // id matches nothing.
        std::lock_guard lock(m_mutex);
        m_waiters.erase(waiter);
        throw;
    }
    if (record) {
        {
            std::lock_guard lock(m_mutex);
            // Bumping the generation makes an idle worker's wait predicate true, so the notified
            // worker claims at once.
            ++m_generation;
        }
        m_wake.notify_one();
    }
    return record;
}

void RunQueue::wait_until_idle() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_settled.wait(lock, [this] { return m_under_way == 0; });
        lock.unlock();
        // Checked outside the mutex. This sees queued rows from any process, so idle means that
        // nothing is queued anywhere in the store.
        bool queued = m_store.read([](store::Database& db) { return areas::runs::any_queued(db); });
        lock.lock();
        if (!queued && m_under_way == 0)
            return;
        // A short wait before checking again, covering runs queued or claimed between the two
        // checks.
        m_settled.wait_for(lock, 10ms);
    }
}

void RunQueue::work() {
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        // Taken before claiming, so an enqueue that commits after this point changes it and cuts
        // the idle wait below short.
        auto generation = m_generation;
        // Counted before claiming, so wait_until_idle never sees a claimed run
        // as neither queued nor under way.
        ++m_under_way;
        lock.unlock();
        std::optional<areas::runs::ClaimedRun> run;
        try {
            run = m_store.write(
                [this](store::Database& db) { return areas::runs::claim_next(db, lease()); });
            if (run)
                execute(*run);
            else
                drop_vanished_waiters();
        } catch (const std::exception& error) {
            // An error from claiming or executing is logged and the worker keeps looping.
            std::cerr << "runs: " << error.what() << std::endl;
        }
        lock.lock();
        --m_under_way;
        m_settled.notify_all();
        // A worker sleeps only when it claimed nothing; after a run it goes straight on to claim
        // the next.
        if (!run)
            m_wake.wait_for(lock, idle_poll,
                            [&] { return m_stopping || m_generation != generation; });
    }
}

void RunQueue::execute(const areas::runs::ClaimedRun& run) {
    auto started = std::chrono::steady_clock::now();
    auto result = perform(run);
    // The duration covers perform only, not recording the outcome.
    result.outcome.duration_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - started)
                                     .count();
    auto record = record_outcome(run, result);
    // A failed write gives Unrecorded, and a row gone by the time of recording gives Deleted. Only
    // a found row is passed on.
    if (!record)
        notify_finished(run.id, RunEnd::Unrecorded, nullptr);
    else if (record->is_null())
        notify_finished(run.id, RunEnd::Deleted, nullptr);
    else
        notify_finished(run.id, RunEnd::Recorded, *record);
}

RunResult RunQueue::perform(const areas::runs::ClaimedRun& run) {
    const auto* kind = m_kinds.find(run.kind);
    // A run queued by a Gateway with other kinds fails with a message instead of being left
    // queued.
    if (!kind)
        return RunResult::failed("This Gateway has no run kind named " + run.kind);
    try {
        return kind->perform(m_store, m_settings, run);
    } catch (const std::exception& error) {
        std::cerr << "runs: run " << run.id << " failed: " << error.what() << std::endl;
        // The caller sees only "Internal error", while the exception text goes to the log.
        return RunResult::failed("Internal error");
    }
}

// Nothing when the outcome could not be written; null when the row is gone.
std::optional<json> RunQueue::record_outcome(const areas::runs::ClaimedRun& run,
                                             const RunResult& result) {
    try {
        return m_store.write([&](store::Database& db) -> json {
            // An exception from finish, settle or a listener reaches the catch below, so the
            // waiter hears Unrecorded.
            areas::runs::finish(db, run.tenant_id, run.id, result.outcome);
            if (const auto* kind = m_kinds.find(run.kind)) {
                kind->settle(db, run, result);
                // Listeners hear only successful runs, and channels are read only when someone
                // listens.
                if (result.outcome.status == "success" && !m_output_listeners.empty()) {
                    auto channels = kind->channels(db, run);
                    for (const auto& listener : m_output_listeners)
                        listener(db, run, channels, result.outcome.output);
                }
            }
            auto record = store::find_record(db, areas::runs::detail_spec(), run.tenant_id, run.id);
            // Null marks a row deleted during the run, as opposed to nullopt, which marks a failed
            // write.
            return record ? *record : json(nullptr);
        });
    } catch (const std::exception& error) {
        std::cerr << "runs: cannot record the outcome of run " << run.id << ": " << error.what()
                  << std::endl;
        return std::nullopt;
    }
}

void RunQueue::notify_finished(const std::string& run_id, RunEnd end, const json& record) {
    RunFinished waiter;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_waiters.find(run_id);
        if (it == m_waiters.end())
            return;
        // The callback is removed under the lock but called after it is released. Each waiter runs
        // at most once, and a callback may use the queue again without deadlocking.
        waiter = std::move(it->second);
        m_waiters.erase(it);
    }
    waiter(end, record);
}

void RunQueue::drop_vanished_waiters() {
    {
        std::lock_guard lock(m_mutex);
        // Skips the write transaction when nobody is waiting.
        if (m_waiters.empty())
            return;
    }
    // A write, so no enqueue is between inserting its row and committing.
    auto gone = m_store.write([this](store::Database& db) {
        std::vector<std::string> ids;
        {
            std::lock_guard lock(m_mutex);
            for (const auto& [id, waiter] : m_waiters)
                ids.push_back(id);
        }
        // Keeps only the ids whose rows no longer exist.
        std::erase_if(ids, [&](const std::string& id) { return areas::runs::exists(db, id); });
        return ids;
    });
    for (const auto& id : gone)
        notify_finished(id, RunEnd::Deleted, nullptr);
}

} // namespace zenlark::runner
