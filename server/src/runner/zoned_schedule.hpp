#pragma once

#include "runner/cron.hpp"

#include <chrono>
#include <optional>
#include <string>

namespace date {
class time_zone;
}

namespace zenlark::runner {

using SysMinutes = std::chrono::time_point<std::chrono::system_clock, std::chrono::minutes>;

// The IANA zone of that name in the system's zone database, or null.
const date::time_zone* find_zone(const std::string& name);

// A cron schedule read on the wall clock of a time zone. Across a
// daylight-saving change every wall-clock time fires once: a time the clock
// skips (spring forward) fires in the first minute after the jump, and a time
// the clock shows twice (fall back) fires only the first time.
class ZonedSchedule {
  public:
    // Nothing when the cron text does not parse or the zone is unknown.
    static std::optional<ZonedSchedule> parse(const std::string& cron, const std::string& zone);

    // Whether it fires in the UTC minute `minute`.
    bool fires(SysMinutes minute) const;
    // The latest minute in [from, to] in which it fires.
    std::optional<SysMinutes> last_fire(SysMinutes from, SysMinutes to) const;
    // The first minute after `after`, up to `limit`, in which it fires.
    std::optional<SysMinutes> next_fire(SysMinutes after, SysMinutes limit) const;

  private:
    ZonedSchedule(CronSchedule cron, const date::time_zone* zone) : m_cron(cron), m_zone(zone) {}

    CronSchedule m_cron;
    const date::time_zone* m_zone;
};

} // namespace zenlark::runner
