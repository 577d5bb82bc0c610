#pragma once

#include "runner/clock.hpp"
#include "runner/run_queue.hpp"
#include "runner/zoned_schedule.hpp"
#include "store/store.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zenlark::runner {

// Fires active schedules (automations, and assistants triggered by a
// schedule) in their own time zones: once a minute it queues a run for each
// schedule due in that minute, across all tenants; the run queue's workers
// carry them out. At start it deals with the fires missed while the Gateway
// was down (see MissedFires). On the same tick it deletes expired sign-in codes,
// and once a day (03:00 UTC) it queues the memory compactions.
class Scheduler {
  public:
    Scheduler(store::Store& store, RunQueue& runs,
              ScheduleClock clock = ScheduleClock::from_environment());
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    void start();
    void stop();

    // Queues the runs due in `minute` and notes it as checked; returns how many.
    // The clock thread calls it; tests call it with a chosen time.
    size_t run_due(SysMinutes minute);
    // Runs or records as skipped the fires between the last checked minute and
    // `now`; returns how many runs it queued. On a first start, only notes `now`.
    size_t catch_up(std::chrono::system_clock::time_point now);
    // Deletes the device sign-in codes that expired more than a few minutes
    // before `now`; returns how many.
    size_t tidy(std::chrono::system_clock::time_point now);

  private:
    void loop();

    store::Store& m_store;
    RunQueue& m_runs;
    ScheduleClock m_clock;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace zenlark::runner
