#pragma once

#include <chrono>
#include <string>

namespace zenlark::util {

using Clock = std::chrono::system_clock;

// ISO 8601 in UTC with milliseconds, e.g. 2025-01-05T10:00:00.000Z. Texts in
// this form sort in time order, which the queries rely on.
std::string iso_time(Clock::time_point time);
inline std::string now_iso() {
    return iso_time(Clock::now());
}
// The first instant of the current UTC month, in the same form.
std::string month_start_iso(Clock::time_point time);

} // namespace zenlark::util
