/*
 * Parses five-field cron text into one bit mask per field and tests a minute against them. parse
 * splits the text on whitespace and hands each field with its range to parse_field. It also
 * records whether each day field is restricted and whether the day of month is a single number.
 * matches reads the masks at the given time's minute, hour, day, month and weekday.
 */
#include "runner/cron.hpp"

#include <sstream>
#include <vector>

namespace zenlark::runner {

namespace {

// Only one or two plain digits parse, so values stay within 0..99 before parse_field's range
// check; signs, spaces and "100" fail.
std::optional<int> number(const std::string& text) {
    if (text.empty() || text.size() > 2)
        return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Sets the allowed values of one field; false when it does not parse.
bool parse_field(const std::string& field, int low, int high, uint64_t& bits, bool& restricted) {
    restricted = field != "*";
    std::stringstream parts(field);
    std::string part;
    bool any = false;
    while (std::getline(parts, part, ',')) {
        any = true;
        int step = 1;
        bool stepped = false;
        // A step with a single start runs to the field's top: "5/15" in minutes gives 5, 20, 35
        // and 50.
        if (auto slash = part.find('/'); slash != std::string::npos) {
            auto parsed = number(part.substr(slash + 1));
            // A zero step would never advance the loop below.
            if (!parsed || *parsed == 0)
                return false;
            step = *parsed;
            stepped = true;
            part = part.substr(0, slash);
        }
        int from = low, to = high;
        if (part != "*") {
            auto dash = part.find('-');
            auto first = number(part.substr(0, dash));
            if (!first)
                return false;
            from = *first;
            if (dash != std::string::npos) {
                auto last = number(part.substr(dash + 1));
                if (!last)
                    return false;
                to = *last;
            } else if (!stepped) {
                to = from;
            }
        }
        // For example, "0-60" in minutes and "7-3" both fail. For weekdays, 7 passes since the top
        // is 7.
        if (from < low || to > high || from > to)
            return false;
        // Every value is at most 59 after the range check, so each shift stays inside the 64-bit
        // mask.
        for (int value = from; value <= to; value += step)
            bits |= uint64_t{1} << value;
    }
    return any;
}

} // namespace

std::optional<CronSchedule> CronSchedule::parse(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> fields;
    for (std::string field; in >> field;)
        fields.push_back(field);
    if (fields.size() != 5)
        return std::nullopt;
    CronSchedule schedule;
    uint64_t minutes = 0, hours = 0, days = 0, months = 0, weekdays = 0;
    // Only the two day fields' restriction is kept; the others write into a discarded flag.
    bool ignored = false;
    if (!parse_field(fields[0], 0, 59, minutes, ignored) ||
        !parse_field(fields[1], 0, 23, hours, ignored) ||
        !parse_field(fields[2], 1, 31, days, schedule.m_day_restricted) ||
        !parse_field(fields[3], 1, 12, months, ignored) ||
        !parse_field(fields[4], 0, 7, weekdays, schedule.m_weekday_restricted))
        return std::nullopt;
    if (weekdays & (uint64_t{1} << 7))
        weekdays |= 1; // 7 is Sunday too
    if (auto single = number(fields[2]))
        schedule.m_single_day = static_cast<unsigned>(*single);
    schedule.m_minutes = minutes;
    schedule.m_hours = static_cast<uint32_t>(hours);
    schedule.m_days = static_cast<uint32_t>(days);
    schedule.m_months = static_cast<uint16_t>(months);
    // Bit 7 has already been folded into bit 0, so the mask keeps only 0 to 6.
    schedule.m_weekdays = static_cast<uint8_t>(weekdays & 0x7F);
    return schedule;
}

bool CronSchedule::matches(std::chrono::system_clock::time_point time) const {
    using namespace std::chrono;
    auto day_point = floor<days>(time);
    year_month_day date{day_point};
    hh_mm_ss clock{floor<minutes>(time - day_point)};
    // c_encoding counts Sunday as 0, matching the mask.
    unsigned weekday = std::chrono::weekday{day_point}.c_encoding();
    auto has = [](uint64_t bits, unsigned value) { return (bits >> value) & 1; };
    if (!has(m_minutes, static_cast<unsigned>(clock.minutes().count())) ||
        !has(m_hours, static_cast<unsigned>(clock.hours().count())) ||
        !has(m_months, static_cast<unsigned>(date.month())))
        return false;
    // Last-day rule: with m_single_day 31, February 28 of a common year matches because 31 is
    // greater than 28.
    auto last_day = year_month_day_last{date.year(), month_day_last{date.month()}}.day();
    bool day_ok = has(m_days, static_cast<unsigned>(date.day())) ||
                  (date.day() == last_day && m_single_day > static_cast<unsigned>(last_day));
    bool weekday_ok = has(m_weekdays, weekday);
    // A "*" field sets all its bits, so when only one day field is restricted, the AND below
    // reduces to that field alone.
    if (m_day_restricted && m_weekday_restricted)
        return day_ok || weekday_ok;
    return day_ok && weekday_ok;
}

} // namespace zenlark::runner
