/*
 * Finds the fires a zoned schedule had between the last check and now by walking backwards from
 * the newest one. The newest is kept to run if it is less than one period old. Every earlier fire
 * in the window is counted as skipped, with the earliest and latest times remembered.
 */
#include "runner/missed_fires.hpp"

#include <algorithm>

namespace zenlark::runner {

using namespace std::chrono;

namespace {
// Called newest-first from missed_fires, but it compares the times anyway, so the bounds hold in
// any call order.
void count_skipped(MissedFires& missed, SysMinutes fire) {
    ++missed.skipped;
    if (!missed.first_skipped || fire < *missed.first_skipped)
        missed.first_skipped = fire;
    if (!missed.last_skipped || fire > *missed.last_skipped)
        missed.last_skipped = fire;
}

// From the fire before `fire`, else to the one after; none: it never repeats.
std::optional<minutes> period_at(const ZonedSchedule& schedule, SysMinutes fire, minutes lookback) {
    // The search ends a minute before `fire`, so `fire` itself is never its own previous fire.
    if (auto before = schedule.last_fire(fire - lookback, fire - minutes(1)))
        return fire - *before;
    if (auto after = schedule.next_fire(fire, fire + lookback))
        return *after - fire;
    return std::nullopt;
}
} // namespace

MissedFires missed_fires(const ZonedSchedule& schedule, SysMinutes last_checked,
                         system_clock::time_point now, minutes lookback) {
    MissedFires missed;
    auto current = floor<minutes>(now);
    // The window starts the minute after last_checked, but never more than lookback before now.
    auto from = std::max(last_checked + minutes(1), current - lookback);
    auto latest = schedule.last_fire(from, current);
    if (!latest)
        return missed;
    auto period = period_at(schedule, *latest, lookback);
    // Example for a Mon-Fri 09:00 schedule: the latest fire is Friday 09:00 and the period from
    // Thursday is 24 h. Seen on Sunday, it is over a period late and counts as skipped. With no
    // measurable period, the fire runs.
    if (!period || now - *latest < *period)
        missed.run = latest;
    else
        count_skipped(missed, *latest);
    // Each further step looks strictly before the previous fire, stopping when nothing lies at or
    // after `from`.
    for (auto fire = schedule.last_fire(from, *latest - minutes(1)); fire;
         fire = schedule.last_fire(from, *fire - minutes(1)))
        count_skipped(missed, *fire);
    return missed;
}

} // namespace zenlark::runner
