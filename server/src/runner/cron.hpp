#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace zenlark::runner {

// A five-field cron expression (minute, hour, day of month, month, day of
// week; each "*", a number, a range "a-b", a step "a/n", "a-b/n" or "*/n", or
// a comma list of those). Day of week 0 and 7 are Sunday. As in classic cron,
// when both day fields are restricted a day matching either one runs. A day
// of month given as one number that a month lacks (29 to 31) fires on that
// month's last day, so "monthly on the 31st" runs every month.
class CronSchedule {
  public:
    // Nothing when the text is not such an expression or a value is out of range.
    static std::optional<CronSchedule> parse(const std::string& text);

    // Whether the schedule names the minute that holds `time`, a wall-clock
    // reading counted from 1970-01-01 00:00 of that same clock (UTC, or a
    // zone's local time as ZonedSchedule passes it).
    bool matches(std::chrono::system_clock::time_point time) const;

  private:
    uint64_t m_minutes = 0; // bit n set: value n allowed
    uint32_t m_hours = 0;
    uint32_t m_days = 0;
    uint16_t m_months = 0;
    uint8_t m_weekdays = 0;
    bool m_day_restricted = false;
    bool m_weekday_restricted = false;
    unsigned m_single_day = 0; // the day field as one number, else 0
};

} // namespace zenlark::runner
