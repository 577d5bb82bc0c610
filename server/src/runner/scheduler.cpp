#include "runner/scheduler.hpp"

#include "runner/cron.hpp"
#include "runner/runs.hpp"

#include <iostream>

namespace zenlark::runner {

using namespace std::chrono;

Scheduler::Scheduler(store::Store& store, const Settings& settings)
    : m_store(store), m_settings(settings) {}

Scheduler::~Scheduler() {
    stop();
}

void Scheduler::start() {
    m_clock = std::thread([this] { loop(); });
}

void Scheduler::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_clock.joinable())
        m_clock.join();
    wait_for_runs();
}

void Scheduler::wait_for_runs() {
    std::unique_lock lock(m_mutex);
    m_runs_done.wait(lock, [this] { return m_active_runs == 0; });
}

void Scheduler::loop() {
    auto next = floor<minutes>(system_clock::now()) + minutes(1);
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (m_wake.wait_until(lock, next, [this] { return m_stopping; }))
            break;
        lock.unlock();
        try {
            run_due(next);
        } catch (const std::exception& error) {
            std::cerr << "scheduler: " << error.what() << std::endl;
        }
        // A minute that passed while the machine slept is skipped, not replayed.
        next = std::max(next + minutes(1), floor<minutes>(system_clock::now()) + minutes(1));
        lock.lock();
    }
}

size_t Scheduler::run_due(system_clock::time_point minute) {
    struct Due {
        std::string tenant_id, id;
    };
    auto due = m_store.read([&](store::Database& db) {
        std::vector<Due> list;
        auto stmt = db.prepare(
            "SELECT tenant_id, id, schedule_cron FROM automations WHERE status = 'active'");
        while (stmt.step()) {
            auto schedule = CronSchedule::parse(stmt.text(2));
            if (schedule && schedule->matches(minute))
                list.push_back({stmt.text(0), stmt.text(1)});
        }
        return list;
    });
    for (const auto& automation : due) {
        {
            std::lock_guard lock(m_mutex);
            ++m_active_runs;
        }
        // Detached so finished runs leave nothing behind; the count lets
        // stop() wait for the ones still under way.
        std::thread([this, automation] {
            try {
                execute_run(m_store, m_settings,
                            {ParentKind::Automation, automation.tenant_id, "", automation.id,
                             "schedule", std::nullopt, ""});
            } catch (const std::exception& error) {
                std::cerr << "scheduler: run of automation " << automation.id
                          << " failed: " << error.what() << std::endl;
            }
            std::lock_guard lock(m_mutex);
            if (--m_active_runs == 0)
                m_runs_done.notify_all();
        }).detach();
    }
    return due.size();
}

} // namespace zenlark::runner
