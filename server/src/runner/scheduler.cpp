#include "runner/scheduler.hpp"

#include "areas/device/table.hpp"
#include "runner/cron.hpp"

#include <iostream>

namespace zenlark::runner {

using namespace std::chrono;

Scheduler::Scheduler(store::Store& store, RunQueue& runs) : m_store(store), m_runs(runs) {}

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
            tidy(next);
        } catch (const std::exception& error) {
            std::cerr << "scheduler: " << error.what() << std::endl;
        }
        // A minute that passed while the machine slept is skipped, not replayed.
        next = std::max(next + minutes(1), floor<minutes>(system_clock::now()) + minutes(1));
        lock.lock();
    }
}

size_t Scheduler::tidy(system_clock::time_point now) {
    // A client polls every few seconds, so it learns of the expiry (410)
    // well before its code is gone (404).
    constexpr auto grace = minutes(10);
    return m_store.write(
        [&](store::Database& db) { return areas::device::delete_expired_codes(db, now - grace); });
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
    size_t queued = 0;
    for (const auto& automation : due) {
        // An automation deleted since the read above is simply not queued.
        if (m_runs.enqueue({"automation", automation.tenant_id, "", automation.id, "schedule",
                            std::nullopt, ""}))
            ++queued;
    }
    return queued;
}

} // namespace zenlark::runner
