#pragma once

#include <chrono>
#include <filesystem>

namespace zenlark::runner {

// The clock schedules follow: the system clock, which a test may shift by
// naming a file in ZENLARK_TEST_CLOCK_FILE that holds a number of seconds
// to add (read at every look, so a test can move the clock while the
// Gateway runs instead of waiting for a minute to pass).
class ScheduleClock {
  public:
    static ScheduleClock from_environment();

    std::chrono::system_clock::time_point now() const;
    // Whether the shift may change while running, so the clock must be looked at often.
    bool shiftable() const { return !m_offset_file.empty(); }

  private:
    std::filesystem::path m_offset_file;
};

} // namespace zenlark::runner
