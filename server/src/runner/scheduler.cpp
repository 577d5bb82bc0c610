/*
 * Drives schedules from one clock thread. loop first catches up on the fires missed since the last
 * checked minute. It then sleeps to each minute boundary, queues the runs due in that minute, and
 * tidies old fire claims and expired sign-in codes. Fires are claimed in the database before they
 * are queued, so Gateways sharing it do not repeat them. The stop flag, guarded by the mutex, is
 * what the thread shares with callers; stop, which the destructor also runs, wakes and joins the
 * thread.
 */
#include "runner/scheduler.hpp"

#include "areas/device/table.hpp"
#include "areas/memory/compaction.hpp"
#include "areas/runs/table.hpp"
#include "runner/missed_fires.hpp"
#include "runner/schedules.hpp"
#include "util/time.hpp"

#include <iostream>

namespace zenlark::runner {

using namespace std::chrono;

namespace {
// How often a shiftable (test) clock is looked at while waiting for a minute.
constexpr auto shiftable_poll = milliseconds(250);

// With cron "0 9 * * *" and zone UTC, this gives "0 9 * * * UTC, missed at " followed by the
// fire's ISO time.
std::string missed_source(const Scheduled& scheduled, SysMinutes fire) {
    return scheduled.source() + ", missed at " + util::iso_time(fire);
}

std::string skipped_message(const MissedFires& missed) {
    // Expects at least one skipped fire, since first_skipped is read unchecked; catch_up calls it
    // only when skipped is above zero.
    std::string when = util::iso_time(*missed.first_skipped);
    if (missed.skipped > 1)
        when = std::to_string(missed.skipped) + " scheduled runs from " + when + " to " +
               util::iso_time(*missed.last_skipped);
    else
        when = "The scheduled run at " + when;
    return when + " fell while the Gateway was not running and " +
           (missed.skipped > 1 ? "were" : "was") + " skipped: more than one period late";
}
} // namespace

Scheduler::Scheduler(store::Store& store, RunQueue& runs, ScheduleClock clock)
    : m_store(store), m_runs(runs), m_clock(std::move(clock)) {}

Scheduler::~Scheduler() {
    stop();
}

void Scheduler::start() {
    m_thread = std::thread([this] { loop(); });
}

void Scheduler::stop() {
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock so the loop's wait predicate cannot miss it between its check and its
        // sleep.
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void Scheduler::loop() {
    try {
        // A failed catch-up is only logged, and the clock still starts.
        catch_up(m_clock.now());
    } catch (const std::exception& error) {
        std::cerr << "scheduler: catching up: " << error.what() << std::endl;
    }
    // The first tick is the next whole minute: started at 10:04:30, next is 10:05:00.
    auto next = floor<minutes>(m_clock.now()) + minutes(1);
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        auto now = m_clock.now();
        if (now < next) {
            auto wait = duration_cast<system_clock::duration>(next - now);
            if (m_clock.shiftable())
                wait = std::min<system_clock::duration>(wait, shiftable_poll);
            m_wake.wait_for(lock, wait, [this] { return m_stopping; });
            continue;
        }
        // Released while the store is busy, so stop can set its flag without waiting for the tick
        // to finish.
        lock.unlock();
        try {
            run_due(next);
            tidy(next);
        } catch (const std::exception& error) {
            std::cerr << "scheduler: " << error.what() << std::endl;
        }
        // A minute that passed while the machine slept is skipped, not replayed.
        next = std::max(next + minutes(1), floor<minutes>(m_clock.now()) + minutes(1));
        lock.lock();
    }
}

size_t Scheduler::tidy(system_clock::time_point now) {
    // A client polls every few seconds, so it learns of the expiry (410)
    // well before its code is gone (404).
    constexpr auto grace = minutes(10);
    // Claims are kept long past any clock skew between Gateways.
    constexpr auto claims_kept = hours(48);
    return m_store.write([&](store::Database& db) {
        forget_fires_before(db, floor<minutes>(now - claims_kept));
        return areas::device::delete_expired_codes(db, now - grace);
    });
}

size_t Scheduler::run_due(SysMinutes minute) {
    // Due fires are claimed in the transaction that reads them; a Gateway
    // that dies between the claim and the queueing loses that one fire rather
    // than letting another Gateway repeat it.
    auto due = m_store.write([&](store::Database& db) {
        set_last_checked_minute(db, minute);
        auto schedules = active_schedules(db);
        // fires is tested first, so a claim row is written only for schedules due this minute; a
        // claim lost to another Gateway drops that schedule.
        std::erase_if(schedules, [&](const Scheduled& scheduled) {
            return !scheduled.schedule.fires(minute) ||
                   !claim_fire(db, scheduled.kind, scheduled.id, minute);
        });
        return schedules;
    });
    size_t queued = 0;
    for (const auto& scheduled : due) {
        // A record deleted since the read above is simply not queued.
        if (m_runs.enqueue({scheduled.kind, scheduled.tenant_id, "", scheduled.id, "schedule",
                            scheduled.source(), ""}))
            ++queued;
    }
    // Minutes since midnight of the tick's day, so 03:00 gives 180; compactions are queued only on
    // the matching minute.
    auto minute_of_day = (minute - floor<days>(minute)).count();
    if (minute_of_day == areas::memory::compaction_minute_of_day)
        queued += areas::memory::queue_compactions(m_store, m_runs, minute);
    return queued;
}

size_t Scheduler::catch_up(system_clock::time_point now) {
    auto current = floor<minutes>(now);
    auto [last, schedules] = m_store.write([&](store::Database& db) {
        auto checked = last_checked_minute(db);
        // The current minute is noted in the same transaction that reads the old one, so a later
        // start counts from here.
        set_last_checked_minute(db, current);
        return std::pair{checked, checked ? active_schedules(db) : std::vector<Scheduled>{}};
    });
    // On a first start there is no earlier minute, so nothing counts as missed.
    if (!last)
        return 0;
    size_t queued = 0;
    for (const auto& scheduled : schedules) {
        auto missed = missed_fires(scheduled.schedule, *last, now);
        if (missed.skipped > 0)
            m_store.write([&](store::Database& db) {
                areas::runs::insert_skipped(
                    db, scheduled.tenant_id,
                    {scheduled.kind, scheduled.id, "", "schedule",
                     missed_source(scheduled, *missed.last_skipped), "", ""},
                    util::iso_time(*missed.last_skipped), skipped_message(missed));
            });
        // The run is queued only after its fire is claimed, and counted only when the queue
        // accepts it.
        if (missed.run && m_store.write([&](store::Database& db) {
                return claim_fire(db, scheduled.kind, scheduled.id, *missed.run);
            }) &&
            m_runs.enqueue({scheduled.kind, scheduled.tenant_id, "", scheduled.id, "schedule",
                            missed_source(scheduled, *missed.run), ""}))
            ++queued;
    }
    return queued;
}

} // namespace zenlark::runner
