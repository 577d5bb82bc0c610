// Cron read on a zone's wall clock across daylight-saving changes, and the
// rule for fires that fell while the Gateway was down.
#include "runner/missed_fires.hpp"
#include "runner/zoned_schedule.hpp"

#include <gtest/gtest.h>

using namespace zenlark::runner;
using namespace std::chrono;

namespace {

// Builds a minute-precision UTC time point by adding hours and minutes to midnight of the date.
// Hours are not range-checked here: utc(2026, 3, 28, 24, 0) would roll into 29 March at 00:00.
SysMinutes utc(int y, unsigned mo, unsigned d, int h, int mi) {
    return SysMinutes(sys_days{year{y} / month{mo} / day{d}}) + hours{h} + minutes{mi};
}

// Asks fires() about every minute in the half-open window [from, to), so a 24-hour window makes
// 1440 calls and yields matches in ascending order. A fire exactly at `to` is left out, so
// back-to-back windows never share a minute.
std::vector<SysMinutes> fires_between(const ZonedSchedule& schedule, SysMinutes from,
                                      SysMinutes to) {
    std::vector<SysMinutes> fires;
    for (auto minute = from; minute < to; minute += minutes(1))
        if (schedule.fires(minute))
            fires.push_back(minute);
    return fires;
}

TEST(ZonedSchedule, EachWallClockTimeFiresOnceAcrossDaylightSavingChanges) {
    // Berlin: 2026-03-29 02:00 CET jumps to 03:00 CEST (01:00 UTC); 2026-10-25
    // 03:00 CEST falls back to 02:00 CET (01:00 UTC). New York: 2026-03-08 02:00
    // EST jumps to 03:00 EDT (07:00 UTC); 2026-11-01 02:00 EDT falls back to
    // 01:00 EST (06:00 UTC).
    struct Case {
        std::string name, cron, zone;
        SysMinutes day_start; // a UTC window of one day around the change
        // Ascending UTC minutes, because EXPECT_EQ compares the whole vector including order.
        std::vector<SysMinutes> expected;
    };
    // Worked offsets: 10:00 Berlin is 09:00 UTC in winter (UTC+1) and 08:00 UTC in summer (UTC+2).
    // On the jump night the window starts at 23:00 UTC, which is 00:00 CET. The half-hourly case
    // hits 00:00, 00:30, 01:00 and 01:30 CET, then 03:00 and 03:30 CEST. The skipped 02:00 and
    // 02:30 add no extra fires; they fold into the single 01:00 UTC fire. On fall-back, 02:30
    // Berlin exists at 00:30 and 01:30 UTC, and 01:30 New York at 05:30 and 06:30 UTC; only the
    // earlier one is expected.
    std::vector<Case> cases = {
        {"Berlin winter day",
         "0 10 * * *",
         "Europe/Berlin",
         utc(2026, 3, 28, 0, 0),
         {utc(2026, 3, 28, 9, 0)}},
        {"Berlin summer day",
         "0 10 * * *",
         "Europe/Berlin",
         utc(2026, 3, 30, 0, 0),
         {utc(2026, 3, 30, 8, 0)}},
        {"Berlin skipped 02:30 runs at 03:00",
         "30 2 * * *",
         "Europe/Berlin",
         utc(2026, 3, 28, 23, 0),
         {utc(2026, 3, 29, 1, 0)}},
        {"Berlin 03:00 on the jump runs once",
         "0 3 * * *",
         "Europe/Berlin",
         utc(2026, 3, 28, 23, 0),
         {utc(2026, 3, 29, 1, 0)}},
        {"Berlin half-hourly through the gap",
         "*/30 0-3 * * *",
         "Europe/Berlin",
         utc(2026, 3, 28, 23, 0),
         {utc(2026, 3, 28, 23, 0), utc(2026, 3, 28, 23, 30), utc(2026, 3, 29, 0, 0),
          utc(2026, 3, 29, 0, 30), utc(2026, 3, 29, 1, 0), utc(2026, 3, 29, 1, 30),
          // and, in summer time, the next night's first hour
          utc(2026, 3, 29, 22, 0), utc(2026, 3, 29, 22, 30)}},
        {"Berlin repeated 02:30 runs the first time",
         "30 2 * * *",
         "Europe/Berlin",
         utc(2026, 10, 24, 22, 0),
         {utc(2026, 10, 25, 0, 30)}},
        {"New York skipped 02:30 runs at 03:00",
         "30 2 * * *",
         "America/New_York",
         utc(2026, 3, 8, 4, 0),
         {utc(2026, 3, 8, 7, 0)}},
        {"New York repeated 01:30 runs the first time",
         "30 1 * * *",
         "America/New_York",
         utc(2026, 11, 1, 4, 0),
         {utc(2026, 11, 1, 5, 30)}},
        {"New York weekday before the change",
         "0 9 * * 1-5",
         "America/New_York",
         utc(2026, 3, 6, 4, 0),
         {utc(2026, 3, 6, 14, 0)}},
        {"New York weekday after the change",
         "0 9 * * 1-5",
         "America/New_York",
         utc(2026, 3, 9, 4, 0),
         {utc(2026, 3, 9, 13, 0)}},
        {"New York Saturday", "0 9 * * 1-5", "America/New_York", utc(2026, 3, 7, 4, 0), {}},
        {"UTC", "0 10 * * *", "UTC", utc(2026, 3, 29, 0, 0), {utc(2026, 3, 29, 10, 0)}},
    };
    // Each case runs against its own zone, so one ZonedSchedule instance never serves two zones.
    for (const auto& c : cases) {
        auto schedule = ZonedSchedule::parse(c.cron, c.zone);
        // ASSERT returns from the whole test, so a parse failure here also stops the later cases.
        ASSERT_TRUE(schedule) << c.name;
        // The window is 24 real hours, not one local day. Across a 23-hour local day it reaches
        // into the next night, which is why the half-hourly case also expects 22:00 and 22:30 UTC
        // (00:00 and 00:30 CEST).
        EXPECT_EQ(fires_between(*schedule, c.day_start, c.day_start + hours(24)), c.expected)
            << c.name;
    }
    // Parse gives an empty result for a zone name it cannot resolve, rather than a schedule in
    // some other zone.
    EXPECT_FALSE(ZonedSchedule::parse("0 10 * * *", "Mars/Olympus_Mons"));
    // The hour field only takes 0 to 23, so 24 makes the whole expression fail to parse.
    EXPECT_FALSE(ZonedSchedule::parse("0 24 * * *", "UTC"));
}

TEST(MissedFires, TheLatestRunsWhenLessThanOnePeriodLateAndTheRestAreSkipped) {
    // 2026-12-18 is a Friday.
    struct Case {
        std::string name, cron;
        // The minute already examined: together the cases show that a fire at exactly this minute
        // is not reported again.
        SysMinutes last_checked;
        // A full-resolution instant, so `now` can sit partway through a minute, as in 10:00:20.
        system_clock::time_point now;
        std::optional<SysMinutes> run;
        // How many fires between last_checked and now are dropped rather than run.
        size_t skipped;
    };
    // Lifts a minute into a system_clock time point, optionally some seconds into that minute.
    auto at = [](SysMinutes minute, int seconds = 0) {
        return system_clock::time_point(minute) + std::chrono::seconds(seconds);
    };
    // Worked numbers: the quarter-hourly case sees 10:15, 10:30, 10:45 and 11:00 after 10:00. The
    // latest, 11:00, runs five minutes late and the other three are skipped. The day-long outage
    // sees 13 and 14 December at 10:00; the second is 30 minutes late and runs, and the first is
    // skipped. A lone Friday fire is run when 20 minutes late but skipped when found on Sunday.
    std::vector<Case> cases = {
        {"nothing fell", "0 10 * * *", utc(2026, 12, 14, 9, 0), at(utc(2026, 12, 14, 9, 59)),
         std::nullopt, 0},
        {"one fire, half an hour late", "0 10 * * *", utc(2026, 12, 14, 9, 0),
         at(utc(2026, 12, 14, 10, 30)), utc(2026, 12, 14, 10, 0), 0},
        {"the current minute counts", "0 10 * * *", utc(2026, 12, 14, 9, 0),
         at(utc(2026, 12, 14, 10, 0), 20), utc(2026, 12, 14, 10, 0), 0},
        {"the minute already checked does not", "0 10 * * *", utc(2026, 12, 14, 10, 0),
         at(utc(2026, 12, 14, 10, 30)), std::nullopt, 0},
        {"down over a day: the latest runs, the earlier is skipped", "0 10 * * *",
         utc(2026, 12, 13, 9, 0), at(utc(2026, 12, 14, 10, 30)), utc(2026, 12, 14, 10, 0), 1},
        {"every quarter hour", "*/15 * * * *", utc(2026, 12, 14, 10, 0),
         at(utc(2026, 12, 14, 11, 5)), utc(2026, 12, 14, 11, 0), 3},
        {"Friday's weekday run is stale on Sunday", "0 10 * * 1-5", utc(2026, 12, 18, 9, 0),
         at(utc(2026, 12, 20, 12, 0)), std::nullopt, 1},
        {"Friday's weekday run on Friday", "0 10 * * 1-5", utc(2026, 12, 18, 9, 0),
         at(utc(2026, 12, 18, 10, 20)), utc(2026, 12, 18, 10, 0), 0},
    };
    for (const auto& c : cases) {
        auto schedule = ZonedSchedule::parse(c.cron, "UTC");
        ASSERT_TRUE(schedule) << c.name;
        // Reads the fires after last_checked up to and including the minute `now` falls in: at
        // 09:59 the 10:00 fire has not fallen, and at 10:00:20 it has.
        auto missed = missed_fires(*schedule, c.last_checked, c.now);
        EXPECT_EQ(missed.run, c.run) << c.name;
        EXPECT_EQ(missed.skipped, c.skipped) << c.name;
    }
}

} // namespace
