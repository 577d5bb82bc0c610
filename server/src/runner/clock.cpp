/*
 * The offset file's path is read from the environment once; now() rereads the file at every call.
 */
#include "runner/clock.hpp"

#include <cstdlib>
#include <fstream>

namespace zenlark::runner {

using namespace std::chrono;

ScheduleClock ScheduleClock::from_environment() {
    ScheduleClock clock;
    if (const char* file = std::getenv("ZENLARK_TEST_CLOCK_FILE"); file && *file)
        clock.m_offset_file = file;
    return clock;
}

system_clock::time_point ScheduleClock::now() const {
    auto now = system_clock::now();
    if (m_offset_file.empty())
        return now;
    // A missing or half-written file is no shift.
    double seconds = 0;
    if (std::ifstream in(m_offset_file); !(in >> seconds))
        seconds = 0;
    // Fractions and negatives pass through: 90.5 moves the clock 90.5 s ahead, -60 a minute back.
    return now + duration_cast<system_clock::duration>(duration<double>(seconds));
}

} // namespace zenlark::runner
