/*
 * Formats system-clock instants as UTC ISO 8601 text with milliseconds, and derives the month's
 * first instant from that text.
 */
#include "util/time.hpp"

#include <cstdio>
#include <ctime>

namespace zenlark::util {

std::string iso_time(Clock::time_point time) {
    auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    std::time_t seconds = static_cast<std::time_t>(millis / 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                  static_cast<int>(millis % 1000));
    return text;
}

std::string month_start_iso(Clock::time_point time) {
    auto text = iso_time(time);
    // Keeps "YYYY-MM-", the first 8 characters. For example, 2025-01-05T10:00:00.000Z becomes
    // 2025-01-01T00:00:00.000Z.
    return text.substr(0, 8) + "01T00:00:00.000Z";
}

} // namespace zenlark::util
