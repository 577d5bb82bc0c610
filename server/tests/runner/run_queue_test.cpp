// The run queue in process, with a run kind of the test's own: any kind runs
// without changing the queue, the pool bound holds, runs start oldest first,
// every run ends with a status its waiter hears of, and a start after a crash
// interrupts what was under way but keeps what was queued.
#include "areas/runs/table.hpp"
#include "runner/run_queue.hpp"
#include "store/accounts.hpp"
#include "support/test_support.hpp"
#include "util/time.hpp"

#include <algorithm>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace zenlark;
using json = nlohmann::json;
using namespace std::chrono_literals;

namespace {

// Echoes its input; "throw" is a bug in the kind; parents named "missing" do
// not exist. While the gate is closed, runs block inside perform.
class ProbeKind final : public runner::RunKind {
  public:
    // Returning a model name admits the request, and that name later shows as the run's
    // model_used. Returning nullopt refuses it, and enqueue then yields an empty result, as the
    // second test checks with parent "missing".
    std::optional<std::string> admit(store::Database&, const std::string&,
                                     const std::string& parent_id) const override {
        if (parent_id == "missing")
            return std::nullopt;
        return "probe-model";
    }

    // Each run records its input and raises the at-once count before it blocks, so a test sees a
    // run as started while the gate still holds it. The throw comes after the wait and after the
    // decrement, so a throwing run still counts as started and does not leave the concurrency
    // count raised.
    runner::RunResult perform(store::Store&, const Settings&,
                              const areas::runs::ClaimedRun& run) const override {
        std::unique_lock lock(m_mutex);
        m_started.push_back(run.input);
        // The increment happens before the max. With two runs inside, m_at_once becomes 2 and the
        // peak becomes 2, which is the figure the pool-bound test compares against.
        m_most_at_once = std::max(m_most_at_once, ++m_at_once);
        // wait_for_started waits on the same condition variable, so every new start wakes those
        // callers as well as the blocked runs.
        m_changed.notify_all();
        // The gate flag and the start list share m_mutex, so a single notify_all from open_gate
        // releases every run blocked here at once.
        m_changed.wait(lock, [this] { return m_open; });
        --m_at_once;
        if (run.input == "throw")
            throw std::runtime_error("probe fault");
        runner::RunResult result;
        result.outcome.status = "success";
        result.outcome.output = "echo " + run.input;
        return result;
    }

    // Doing nothing here leaves the run row holding only what the queue itself writes.
    void settle(store::Database&, const areas::runs::ClaimedRun&,
                const runner::RunResult&) const override {}

    // This only flips the flag. Runs already past the wait go on, so a test must close the gate
    // before it enqueues the runs it wants held.
    void close_gate() {
        std::lock_guard lock(m_mutex);
        m_open = false;
    }
    // The flag is set under the lock but notified after the lock is released, so the woken runs do
    // not block straight away on the mutex.
    void open_gate() {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    // This gives up after ten seconds instead of hanging the test. The count is cumulative over
    // the probe's life, which is why the second test waits for 3 after two earlier runs.
    bool wait_for_started(size_t count) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 10s, [&] { return m_started.size() >= count; });
    }
    // It returns a copy, so callers read the list without holding the lock while runs keep
    // appending.
    std::vector<std::string> started() {
        std::lock_guard lock(m_mutex);
        return m_started;
    }
    size_t most_at_once() {
        std::lock_guard lock(m_mutex);
        return m_most_at_once;
    }

  private:
    // These are mutable because admit and perform are const overrides. m_mutex guards every field
    // below, including m_open.
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    mutable std::vector<std::string> m_started;
    mutable size_t m_at_once = 0;
    mutable size_t m_most_at_once = 0;
    // The gate starts open, so runs go straight through unless a test closes it; only the
    // non-const gate methods change it.
    bool m_open = true;
};

// Members initialise in declaration order, so the temp dir exists before the store opens a
// database in it, and the store exists before the tenant is written.
struct QueueFixture {
    fixture::TempDir dir;
    store::Store store{zenlark::fixture::test_database(dir.path())};
    Settings settings;
    std::shared_ptr<ProbeKind> probe = std::make_shared<ProbeKind>();
    std::string tenant =
        store.write([](store::Database& db) { return store::ensure_tenant(db, "t"); });

    // Each call builds a new RunKinds, but all of them share one probe. That is why two queues in
    // the last test record into one start list.
    runner::RunKinds kinds() {
        runner::RunKinds kinds;
        kinds.add("probe", probe);
        return kinds;
    }
    // This builds a probe-kind request in the fixture's tenant, under parent p1 by default. The
    // last field is the input that ProbeKind echoes and records.
    runner::RunRequest request(const std::string& input, const std::string& parent = "p1") {
        return {"probe", tenant, "", parent, "manual", std::nullopt, input};
    }
    // The optional is dereferenced unchecked, so the run row must exist when this is called.
    json run(const std::string& id) {
        return *store.read([&](store::Database& db) {
            return store::find_record(db, areas::runs::detail_spec(), tenant, id);
        });
    }
};

// There are two workers and five runs held by a closed gate. Exactly the two oldest start and the
// other three stay queued until the gate opens.
TEST(RunQueue, TakesRunsOfAnyKindOldestFirstWithinThePoolBound) {
    QueueFixture f;
    // The final 2 bounds how many runs are performed at once, which most_at_once checks below.
    runner::RunQueue queue(f.store, f.settings, f.kinds(), 2);
    queue.start();
    // The gate is closed after start but before any enqueue, so the first runs claimed block
    // inside perform.
    f.probe->close_gate();
    std::vector<std::string> ids;
    for (auto input : {"a", "b", "c", "d", "e"})
        ids.push_back((*queue.enqueue(f.request(input)))["id"]);

    ASSERT_TRUE(f.probe->wait_for_started(2));
    std::this_thread::sleep_for(100ms); // room for a third worker, were there one
    auto first = f.probe->started();
    ASSERT_EQ(first.size(), 2u);
    // The comparison is on a set because the two workers may record their starts in either order,
    // but the two must still be a and b.
    EXPECT_EQ(std::set<std::string>(first.begin(), first.end()), (std::set<std::string>{"a", "b"}));
    std::vector<std::string> statuses;
    statuses.reserve(ids.size());
    for (const auto& id : ids)
        statuses.push_back(f.run(id)["status"]);
    // The row statuses show that the queue itself marked a and b running and left c to e queued,
    // not only the probe's view.
    EXPECT_EQ(statuses,
              (std::vector<std::string>{"running", "running", "queued", "queued", "queued"}));

    f.probe->open_gate();
    queue.wait_until_idle();
    // Two workers may report their starts in either order; the claim order
    // is what the queue decides, and it shows in the start times.
    auto all = f.probe->started();
    // The first two entries are a and b in some order, so the remainder must be exactly c, d and
    // e.
    EXPECT_EQ(std::set<std::string>(all.begin() + 2, all.end()),
              (std::set<std::string>{"c", "d", "e"}));
    auto started_at = [&](size_t i) { return f.run(ids[i])["started_at"].get<std::string>(); };
    // The ISO timestamps share one format, so string comparison orders them. The comparison is LE
    // because two claims can share a timestamp.
    EXPECT_LE(started_at(2), started_at(3));
    EXPECT_LE(started_at(3), started_at(4));
    // A peak of exactly 2 shows that the bound was reached and never exceeded.
    EXPECT_EQ(f.probe->most_at_once(), 2u);
    for (const auto& id : ids) {
        auto run = f.run(id);
        EXPECT_EQ(run["status"], "success") << id;
        EXPECT_EQ(run["model_used"], "probe-model");
        EXPECT_TRUE(run["completed_at"].is_string());
        EXPECT_LE(run["queued_at"].get<std::string>(), run["started_at"].get<std::string>());
    }
}

// With one worker, each case waits for its own listener before the next case is enqueued, so the
// cases never overlap.
TEST(RunQueue, EveryRunEndsWithAStatusItsWaiterHears) {
    QueueFixture f;
    runner::RunQueue queue(f.store, f.settings, f.kinds(), 1);
    queue.start();
    struct Heard {
        runner::RunEnd end;
        json record;
    };
    // The callback captures the promise by reference. Each promise therefore lives in the loop
    // body or the test scope and is waited on before that scope ends.
    auto listen = [](std::promise<Heard>& promise) {
        return [&promise](runner::RunEnd end, const json& record) {
            promise.set_value({end, record});
        };
    };

    struct Case {
        std::string input, status;
        std::optional<std::string> error, output;
    };
    // A thrown exception is recorded with status error, the generic message "Internal error" and
    // an empty output, not the exception's text.
    std::vector<Case> cases = {
        {"fine", "success", std::nullopt, "echo fine"},
        {"throw", "error", "Internal error", ""},
    };
    for (const auto& c : cases) {
        std::promise<Heard> heard;
        auto queued = queue.enqueue(f.request(c.input), listen(heard));
        ASSERT_TRUE(queued) << c.input;
        EXPECT_EQ((*queued)["status"], "queued");
        auto future = heard.get_future();
        ASSERT_EQ(future.wait_for(10s), std::future_status::ready) << c.input;
        auto result = future.get();
        EXPECT_EQ(result.end, runner::RunEnd::Recorded) << c.input;
        EXPECT_EQ(result.record["status"], c.status) << c.input;
        // On success error_message is JSON null, so the expected value is built as null rather
        // than as a missing string.
        EXPECT_EQ(result.record["error_message"], c.error ? json(*c.error) : json(nullptr));
        EXPECT_EQ(result.record["output"], *c.output) << c.input;
        EXPECT_EQ(f.run((*queued)["id"])["status"], c.status) << c.input;
    }

    // When admit refuses the request, enqueue yields nothing.
    EXPECT_FALSE(queue.enqueue(f.request("x", "missing")));

    // A run whose row goes away while it works (its parent was deleted).
    f.probe->close_gate();
    // The wait is for 3 starts because the probe's start list already holds the two earlier cases.
    std::promise<Heard> heard;
    auto doomed = queue.enqueue(f.request("doomed", "p2"), listen(heard));
    ASSERT_TRUE(f.probe->wait_for_started(3));
    // The row is deleted while perform is blocked, so it is gone by the time the result would be
    // written, and the waiter hears Deleted instead of Recorded.
    f.store.write(
        [&](store::Database& db) { areas::runs::delete_of_parent(db, f.tenant, "probe", "p2"); });
    f.probe->open_gate();
    auto future = heard.get_future();
    ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(future.get().end, runner::RunEnd::Deleted);
}

// This builds what a crashed Gateway leaves behind, before any queue starts: one run claimed under
// a lease that ended long ago, and one run still queued.
TEST(RunQueue, StartInterruptsRunsLeftRunningAndTakesRunsLeftQueued) {
    QueueFixture f;
    std::string running, queued;
    f.store.write([&](store::Database& db) {
        running = areas::runs::insert_queued(
            db, f.tenant, {"probe", "p1", "", "manual", std::nullopt, "was running", "m"});
        queued = areas::runs::insert_queued(
            db, f.tenant, {"probe", "p1", "", "webhook", std::nullopt, "was queued", "m"});
        // Claimed by a Gateway that died: its lease has lapsed.
        ASSERT_EQ(areas::runs::claim_next(db, {"dead-gateway", "2000-01-01T00:00:00.000Z"})->id,
                  running);
    });

    // On start the queue interrupts the stale running row and performs only the queued one.
    runner::RunQueue queue(f.store, f.settings, f.kinds(), 1);
    queue.start();
    queue.wait_until_idle();
    auto interrupted = f.run(running);
    EXPECT_EQ(interrupted["status"], "interrupted");
    EXPECT_TRUE(interrupted["completed_at"].is_string());
    EXPECT_TRUE(interrupted["error_message"].is_string());
    EXPECT_EQ(f.run(queued)["status"], "success");
    // The interrupted run is never performed again; only "was queued" reached the probe.
    EXPECT_EQ(f.probe->started(), std::vector<std::string>{"was queued"});
}

// With a one-second lease, our slow run stays blocked for several lease lengths, so the queue must
// keep renewing it. Another Gateway's run, whose lease nobody renews, must be interrupted.
TEST(RunQueue, ARunWhoseLeaseLapsesIsInterruptedWhileLiveLeasesAreRenewed) {
    QueueFixture f;
    // This is set before the queue is built, since the queue receives these settings at
    // construction.
    f.settings.run_lease_seconds = 1;
    // The gate is closed before start, so "slow" blocks as soon as it is claimed.
    f.probe->close_gate();
    runner::RunQueue queue(f.store, f.settings, f.kinds(), 1);
    queue.start();
    auto slow = queue.enqueue(f.request("slow"));
    ASSERT_TRUE(f.probe->wait_for_started(1));
    // Another Gateway's run, claimed just now; that Gateway then dies.
    auto abandoned = f.store.write([&](store::Database& db) {
        auto id = areas::runs::insert_queued(
            db, f.tenant, {"probe", "p1", "", "manual", std::nullopt, "elsewhere", "m"});
        // The lease ends one second from now, and nothing renews it afterwards.
        auto until = util::iso_time(util::Clock::now() + 1s);
        EXPECT_EQ(areas::runs::claim_next(db, {"dead-gateway", until})->id, id);
        return id;
    });
    // This polls for up to ten seconds, every 100 ms, for the abandoned run to leave running.
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (f.run(abandoned)["status"] == "running" && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ(f.run(abandoned)["status"], "interrupted");
    // Our own run outlived several lease lengths and is still ours.
    EXPECT_EQ(f.run((*slow)["id"])["status"], "running");
    f.probe->open_gate();
    queue.wait_until_idle();
    EXPECT_EQ(f.run((*slow)["id"])["status"], "success");
    // Only slow was performed: the abandoned run was interrupted, not taken over by our queue.
    EXPECT_EQ(f.probe->started(), std::vector<std::string>{"slow"});
}

// Two Gateways on one database: every queued run is taken by exactly one of them.
TEST(RunQueue, TwoQueuesOnOneDatabaseRunEachRunOnce) {
    // A second store opened on the same temp dir stands for a second Gateway on the same database.
    // Both queues use the fixture's probe, so one start list covers every run.
    QueueFixture f;
    store::Store other_store(zenlark::fixture::test_database(f.dir.path()));
    runner::RunQueue first(f.store, f.settings, f.kinds(), 2);
    runner::RunQueue second(other_store, f.settings, f.kinds(), 2);
    first.start();
    second.start();
    constexpr int runs = 200;
    // The enqueues alternate between the two queues, so both write into the shared table while
    // both are claiming.
    for (int i = 0; i < runs; ++i)
        ASSERT_TRUE((i % 2 ? first : second).enqueue(f.request("run " + std::to_string(i))));
    first.wait_until_idle();
    second.wait_until_idle();
    auto started = f.probe->started();
    // Sorting lets adjacent_find catch a duplicate input, meaning a run performed twice. The size
    // check then shows that no run was missed.
    std::sort(started.begin(), started.end());
    EXPECT_EQ(started.size(), static_cast<size_t>(runs));
    EXPECT_EQ(std::adjacent_find(started.begin(), started.end()), started.end())
        << "a run was taken twice";
}

} // namespace
