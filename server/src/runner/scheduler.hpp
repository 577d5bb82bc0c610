#pragma once

#include "config.hpp"
#include "store/store.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zenlark::runner {

// Fires active automations on their cron schedule: once a minute it looks for
// the automations due in that minute (UTC) across all tenants and starts a run
// for each on its own thread, so a slow provider delays no other schedule.
// Stopping waits for runs already under way.
class Scheduler {
  public:
    Scheduler(store::Store& store, const Settings& settings);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    void start();
    void stop();

    // Starts the runs due in the minute holding `minute`; returns how many.
    // The clock thread calls it; tests call it with a chosen time.
    size_t run_due(std::chrono::system_clock::time_point minute);
    // Waits until every run started so far has finished.
    void wait_for_runs();

  private:
    void loop();

    store::Store& m_store;
    const Settings& m_settings;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_clock;
    std::condition_variable m_runs_done;
    size_t m_active_runs = 0;
};

} // namespace zenlark::runner
