#pragma once

#include "runner/zoned_schedule.hpp"

#include <chrono>
#include <cstddef>
#include <optional>

namespace zenlark::runner {

// The fires of a schedule that fell while the Gateway was not running. The
// latest one runs once at start when it is less than one period late (the
// period being the time from the fire before it); every other one is
// recorded as skipped, so a Gateway that was down for a week neither floods
// the queue nor pretends nothing happened.
struct MissedFires {
    std::optional<SysMinutes> run;
    size_t skipped = 0;
    std::optional<SysMinutes> first_skipped, last_skipped;
};

// The fires after `last_checked` up to the minute holding `now`. Fires more
// than `lookback` before `now` are not looked for.
MissedFires missed_fires(const ZonedSchedule& schedule, SysMinutes last_checked,
                         std::chrono::system_clock::time_point now,
                         std::chrono::minutes lookback = std::chrono::days(366));

} // namespace zenlark::runner
