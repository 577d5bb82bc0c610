#pragma once

#include "runner/run_queue.hpp"
#include "store/store.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zenlark::runner {

// Fires active automations on their cron schedule: once a minute it looks for
// the automations due in that minute (UTC) across all tenants and queues a run
// for each; the run queue's workers carry them out. On the same tick it
// deletes expired sign-in codes.
class Scheduler {
  public:
    Scheduler(store::Store& store, RunQueue& runs);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    void start();
    void stop();

    // Queues the runs due in the minute holding `minute`; returns how many.
    // The clock thread calls it; tests call it with a chosen time.
    size_t run_due(std::chrono::system_clock::time_point minute);
    // Deletes the device sign-in codes that expired more than a few minutes
    // before `now`; returns how many.
    size_t tidy(std::chrono::system_clock::time_point now);

  private:
    void loop();

    store::Store& m_store;
    RunQueue& m_runs;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_clock;
};

} // namespace zenlark::runner
