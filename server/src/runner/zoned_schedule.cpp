#include "runner/zoned_schedule.hpp"

#include <date/tz.h>

namespace zenlark::runner {

using namespace std::chrono;

namespace {
// The wall-clock reading of a UTC minute, carried in a system_clock
// time_point as CronSchedule::matches reads it.
SysMinutes wall_clock(const date::time_zone& zone, SysMinutes minute) {
    return minute + duration_cast<minutes>(zone.get_info(minute).offset);
}
} // namespace

const date::time_zone* find_zone(const std::string& name) {
    try {
        return date::locate_zone(name);
    } catch (const std::runtime_error&) {
        return nullptr;
    }
}

std::optional<ZonedSchedule> ZonedSchedule::parse(const std::string& cron,
                                                  const std::string& zone) {
    auto schedule = CronSchedule::parse(cron);
    const auto* found = find_zone(zone);
    if (!schedule || !found)
        return std::nullopt;
    return ZonedSchedule(*schedule, found);
}

bool ZonedSchedule::fires(SysMinutes minute) const {
    auto wall = wall_clock(*m_zone, minute);
    auto before = wall_clock(*m_zone, minute - minutes(1));
    // Readings the clock jumped over fire now, once.
    bool named = m_cron.matches(wall);
    for (auto skipped = before + minutes(1); !named && skipped < wall; skipped += minutes(1))
        named = m_cron.matches(skipped);
    if (!named)
        return false;
    // After the clock went back, a reading it already showed in the earlier offset.
    auto info = m_zone->get_info(date::local_time<minutes>(wall.time_since_epoch()));
    return info.result != date::local_info::ambiguous ||
           minute ==
               SysMinutes(wall.time_since_epoch()) - duration_cast<minutes>(info.first.offset);
}

std::optional<SysMinutes> ZonedSchedule::last_fire(SysMinutes from, SysMinutes to) const {
    for (auto minute = to; minute >= from; minute -= minutes(1))
        if (fires(minute))
            return minute;
    return std::nullopt;
}

std::optional<SysMinutes> ZonedSchedule::next_fire(SysMinutes after, SysMinutes limit) const {
    for (auto minute = after + minutes(1); minute <= limit; minute += minutes(1))
        if (fires(minute))
            return minute;
    return std::nullopt;
}

} // namespace zenlark::runner
