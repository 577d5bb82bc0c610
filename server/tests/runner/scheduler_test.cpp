// Cron matching, the scheduler queueing runs of due automations, and its
// deleting expired sign-in codes, and the daily memory compaction.
#include "areas/device/table.hpp"
#include "areas/memory/compaction.hpp"
#include "areas/runs/table.hpp"
#include "runner/cron.hpp"
#include "runner/scheduler.hpp"
#include "store/accounts.hpp"
#include "support/test_support.hpp"
#include "util/time.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>
#include <thread>

using namespace zenlark;
using namespace std::chrono;

namespace {

// This builds a UTC minute: the civil date as sys_days, plus hours and minutes. With h 10 and mi 0
// it is 10:00 UTC on that day.
runner::SysMinutes at(int y, unsigned mo, unsigned d, int h, int mi) {
    return runner::SysMinutes(sys_days{year{y} / month{mo} / day{d}}) + hours{h} + minutes{mi};
}

// The row is inserted straight into the table with SQL, and the id is "automation-" plus the name,
// so names must differ within one database. The zone defaults to UTC, and the timestamps are left
// empty.
std::string insert_automation(store::Store& store, const std::string& tenant,
                              const std::string& name, const std::string& cron,
                              const std::string& status, const std::string& zone = "UTC") {
    return store.write([&](store::Database& db) {
        auto id = "automation-" + name;
        db.prepare("INSERT INTO automations (id, tenant_id, name, system_prompt, "
                   "schedule_cron, schedule_timezone, status, created_at, updated_at) "
                   "VALUES (?, ?, ?, 'p', ?, ?, ?, '', '')")
            .bind(1, id)
            .bind(2, tenant)
            .bind(3, name)
            .bind(4, cron)
            .bind(5, zone)
            .bind(6, status)
            .run();
        return id;
    });
}

// This lists a tenant's runs of one kind under one parent id, and the tests count them to see how
// many runs a fire produced.
nlohmann::json runs_of(store::Store& store, const std::string& tenant, const std::string& kind,
                       const std::string& id) {
    return store.read([&](store::Database& db) { return areas::runs::list(db, tenant, kind, id); });
}

TEST(CronSchedule, MatchesTheMinutesItNames) {
    // 2026-12-14 is a Monday; 2026-12-19 a Saturday; 2026-12-20 a Sunday.
    struct Case {
        std::string cron;
        system_clock::time_point time;
        bool fires;
    };
    // Weekday 0 and 7 both mean Sunday. A step with a start, 5/20, fires at 5, 25 and 45. 9-17/4
    // gives hours 9, 13 and 17, so 13:30 fires and 15:30 does not.
    std::vector<Case> cases = {
        {"0 10 * * *", at(2026, 12, 14, 10, 0), true},
        {"0 10 * * *", at(2026, 12, 14, 10, 1), false},
        {"0 10 * * *", at(2026, 12, 14, 22, 0), false},
        {"30 7 * * 1-5", at(2026, 12, 14, 7, 30), true},
        {"30 7 * * 1-5", at(2026, 12, 19, 7, 30), false},
        {"0 16 * * 5", at(2026, 12, 18, 16, 0), true},
        {"0 0 * * 7", at(2026, 12, 20, 0, 0), true},
        {"0 0 * * 0", at(2026, 12, 20, 0, 0), true},
        {"*/15 * * * *", at(2026, 12, 14, 3, 45), true},
        {"*/15 * * * *", at(2026, 12, 14, 3, 44), false},
        {"5/20 * * * *", at(2026, 12, 14, 3, 45), true},
        {"0,30 9-17/4 * * *", at(2026, 12, 14, 13, 30), true},
        {"0,30 9-17/4 * * *", at(2026, 12, 14, 15, 30), false},
        {"0 9 1 * *", at(2026, 12, 1, 9, 0), true},
        {"0 9 1 6 *", at(2026, 12, 1, 9, 0), false},
        // A single day a month lacks fires on its last day; a list does not.
        {"0 9 31 * *", at(2026, 4, 30, 9, 0), true},
        {"0 9 31 * *", at(2026, 4, 29, 9, 0), false},
        {"0 9 30 * *", at(2026, 2, 28, 9, 0), true},
        {"0 9 30 * *", at(2026, 3, 31, 9, 0), false},
        {"0 9 29 * *", at(2028, 2, 29, 9, 0), true},
        {"0 9 29 * *", at(2028, 2, 28, 9, 0), false},
        {"0 9 1,31 * *", at(2026, 4, 30, 9, 0), false},
        // Both day fields restricted: either one fires.
        {"0 9 1 * 1", at(2026, 12, 14, 9, 0), true},
        {"0 9 1 * 1", at(2026, 12, 15, 9, 0), false},
    };
    // Every expression must parse before it is matched; a failed parse stops the test at that
    // case.
    for (const auto& c : cases) {
        auto schedule = runner::CronSchedule::parse(c.cron);
        ASSERT_TRUE(schedule) << c.cron;
        EXPECT_EQ(schedule->matches(c.time), c.fires) << c.cron;
    }
    // Rejected here: empty input, four fields, minute 60, hour 24, day 0, month 13, weekday 8, a
    // descending range, step 0 and a non-number. Weekday 7 is accepted, as the Sunday case above
    // shows.
    for (auto bad : {"", "0 10 * *", "60 * * * *", "0 24 * * *", "0 0 0 * *", "0 0 * 13 *",
                     "0 0 * * 8", "5-1 * * * *", "*/0 * * * *", "a * * * *"})
        EXPECT_FALSE(runner::CronSchedule::parse(bad)) << bad;
}

// Three automations name a minute, but only the active one whose cron says 10:00 yields a run.
// run_due returns how many it queued.
TEST(Scheduler, QueuesRunsOfActiveAutomationsDueInTheMinute) {
    fixture::TempDir dir;
    store::Store store(zenlark::fixture::test_database(dir.path()));
    Settings settings; // no provider: the run is recorded as failed, naming the model
    auto tenant = store.write([](store::Database& db) { return store::ensure_tenant(db, "t"); });
    auto add = [&](const std::string& name, const std::string& cron, const std::string& status) {
        return insert_automation(store, tenant, name, cron, status);
    };
    auto due = add("due", "0 10 * * *", "active");
    auto paused = add("paused", "0 10 * * *", "paused");
    auto later = add("later", "0 11 * * *", "active");

    runner::RunQueue queue(store, settings, runner::standard_run_kinds(), 1);
    queue.start();
    runner::Scheduler scheduler(store, queue);
    // The minute is passed in explicitly, so the result does not depend on the wall clock.
    EXPECT_EQ(scheduler.run_due(at(2026, 12, 14, 10, 0)), 1u);
    queue.wait_until_idle();

    auto runs_of = [&](const std::string& id) {
        return ::runs_of(store, tenant, "automation", id);
    };
    auto runs = runs_of(due);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]["trigger_type"], "schedule");
    // The run ends in error because the settings name no provider, and the message names the
    // missing provider.
    EXPECT_EQ(runs[0]["status"], "error");
    EXPECT_NE(runs[0]["error_message"].get<std::string>().find("No model provider"),
              std::string::npos);
    EXPECT_TRUE(runs_of(paused).empty());
    EXPECT_TRUE(runs_of(later).empty());
}

// 03:01 queues nothing. 03:00 UTC queues one compaction, for the tenant that has an uncompressed
// event; the quiet tenant gets none.
TEST(Scheduler, QueuesADailyCompactionForEachTenantWithUncompressedEventsAt3Utc) {
    fixture::TempDir dir;
    store::Store store(zenlark::fixture::test_database(dir.path()));
    Settings settings; // no provider: the compactor writes digests
    auto [with_events, without] = store.write([](store::Database& db) {
        auto busy = store::ensure_tenant(db, "busy");
        db.prepare("INSERT INTO memory_events (id, tenant_id, occurred_at, scope, kind, body, "
                   "created_at, updated_at) VALUES ('e1', ?, '2026-12-13T10:00:00.000Z', "
                   "'team', 'note', 'Office closed', '', '')")
            .bind(1, busy)
            .run();
        return std::pair{busy, store::ensure_tenant(db, "quiet")};
    });
    runner::RunQueue queue(store, settings, runner::standard_run_kinds(), 1);
    queue.start();
    runner::Scheduler scheduler(store, queue);
    // Only 03:00 is the compaction minute, so the minute after it queues nothing.
    EXPECT_EQ(scheduler.run_due(at(2026, 12, 14, 3, 1)), 0u);
    EXPECT_EQ(scheduler.run_due(at(2026, 12, 14, 3, 0)), 1u);
    queue.wait_until_idle();

    // Compaction runs are listed with the tenant's own id as their parent.
    auto runs = runs_of(store, with_events, areas::memory::compaction_kind, with_events);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]["trigger_type"], "schedule");
    EXPECT_EQ(runs[0]["status"], "success");
    EXPECT_TRUE(runs_of(store, without, areas::memory::compaction_kind, without).empty());
    // Folded now, so the next day has nothing to queue.
    EXPECT_EQ(scheduler.run_due(at(2026, 12, 15, 3, 0)), 0u);
}

// In winter Berlin is UTC+1 and New York UTC-5, so at 09:00 UTC the Berlin 10:00 cron fires and
// the weekday 04:00 assistant fires. The UTC 10:00 automation does not fire, which gives 2 in all.
TEST(Scheduler, ReadsEachScheduleInItsZoneAndFiresScheduledAssistantsToo) {
    fixture::TempDir dir;
    store::Store store(zenlark::fixture::test_database(dir.path()));
    Settings settings;
    auto tenant = store.write([](store::Database& db) { return store::ensure_tenant(db, "t"); });
    auto berlin =
        insert_automation(store, tenant, "berlin", "0 10 * * *", "active", "Europe/Berlin");
    auto utc_ten = insert_automation(store, tenant, "utc", "0 10 * * *", "active");
    // An assistant keeps its cron and zone as JSON in trigger_config, not in schedule columns as
    // an automation does.
    auto assistant = store.write([&](store::Database& db) {
        db.prepare("INSERT INTO assistants (id, tenant_id, name, system_prompt, status, "
                   "trigger_type, trigger_config, created_at, updated_at) VALUES ('assistant-1', "
                   "?, 'a', 'p', 'active', 'schedule', "
                   "'{\"cron\": \"0 4 * * 1-5\", \"timezone\": \"America/New_York\"}', '', '')")
            .bind(1, tenant)
            .run();
        return std::string("assistant-1");
    });
    runner::RunQueue queue(store, settings, runner::standard_run_kinds(), 1);
    queue.start();
    runner::Scheduler scheduler(store, queue);
    // 2026-12-14 09:00 UTC is 10:00 in Berlin and 04:00 in New York, a Monday.
    EXPECT_EQ(scheduler.run_due(at(2026, 12, 14, 9, 0)), 2u);
    queue.wait_until_idle();
    auto berlin_runs = runs_of(store, tenant, "automation", berlin);
    ASSERT_EQ(berlin_runs.size(), 1u);
    // trigger_source is the cron expression followed by the zone name.
    EXPECT_EQ(berlin_runs[0]["trigger_source"], "0 10 * * * Europe/Berlin");
    EXPECT_EQ(runs_of(store, tenant, "assistant", assistant).size(), 1u);
    EXPECT_TRUE(runs_of(store, tenant, "automation", utc_ten).empty());
}

// The first catch_up only notes the minute. Three daily 10:00 fires then fall between the two
// calls: only the latest is queued, so catch_up returns 1, and the earlier two are written as one
// skipped row.
TEST(Scheduler, AtStartRunsTheLatestMissedFireAndRecordsTheEarlierOnesSkipped) {
    fixture::TempDir dir;
    store::Store store(zenlark::fixture::test_database(dir.path()));
    Settings settings;
    auto tenant = store.write([](store::Database& db) { return store::ensure_tenant(db, "t"); });
    auto daily = insert_automation(store, tenant, "daily", "0 10 * * *", "active");
    auto paused = insert_automation(store, tenant, "paused", "0 10 * * *", "paused");
    runner::RunQueue queue(store, settings, runner::standard_run_kinds(), 1);
    queue.start();
    runner::Scheduler scheduler(store, queue);

    // A first start has nothing to catch up: it only notes the minute.
    EXPECT_EQ(scheduler.catch_up(at(2026, 12, 12, 9, 0)), 0u);
    // Down from then until 10:30 two days later: fires on the 12th, 13th and 14th fell.
    EXPECT_EQ(scheduler.catch_up(at(2026, 12, 14, 10, 30)), 1u);
    queue.wait_until_idle();
    auto runs = runs_of(store, tenant, "automation", daily);
    // The two rows are the run that was queued and the single skipped record.
    ASSERT_EQ(runs.size(), 2u);
    // find returns the first run with the given status, or a null json, which fails the is_object
    // checks.
    auto find = [&](const std::string& status) {
        for (const auto& run : runs)
            if (run["status"] == status)
                return run;
        return nlohmann::json();
    };
    auto ran = find("error"); // no provider here: the run itself fails, naming the model
    ASSERT_TRUE(ran.is_object());
    EXPECT_EQ(ran["trigger_type"], "schedule");
    // A caught-up run's trigger_source adds "missed at" and the fire time to the usual
    // cron-and-zone text.
    EXPECT_EQ(ran["trigger_source"], "0 10 * * * UTC, missed at 2026-12-14T10:00:00.000Z");
    auto skipped = find("skipped");
    ASSERT_TRUE(skipped.is_object());
    // The skipped row's message gives how many fires were skipped and the first and last of them.
    EXPECT_NE(skipped["error_message"].get<std::string>().find(
                  "2 scheduled runs from 2026-12-12T10:00:00.000Z to 2026-12-13T10:00:00.000Z"),
              std::string::npos);
    // A paused automation gets neither a caught-up run nor a skipped record.
    EXPECT_TRUE(runs_of(store, tenant, "automation", paused).empty());

    // A restart within the same minute finds nothing more.
    EXPECT_EQ(scheduler.catch_up(at(2026, 12, 14, 10, 31)), 0u);
}

// Of three codes, one expired two hours ago, one a minute ago and one expiring in five minutes.
// Only the first is deleted, so tidy returns 1.
TEST(Scheduler, DeletesSignInCodesSomeMinutesAfterTheyExpire) {
    fixture::TempDir dir;
    store::Store store(zenlark::fixture::test_database(dir.path()));
    auto now = system_clock::now();
    // Each code is created valid for 15 minutes and then has expires_at overwritten to now minus
    // ago. A negative ago gives an expiry in the future.
    auto expired_at = [&](system_clock::duration ago) {
        return store.write([&](store::Database& db) {
            auto code = areas::device::create_device_code(db, "c", minutes(15));
            db.prepare("UPDATE device_codes SET expires_at = ? WHERE user_code = ?")
                .bind(1, util::iso_time(now - ago))
                .bind(2, code.user_code)
                .run();
            return code.device_code;
        });
    };
    auto long_gone = expired_at(hours(2));
    auto just_expired = expired_at(minutes(1));
    auto live = expired_at(-minutes(5));
    Settings settings;
    // The queue is never started, since tidy only deletes rows and queues no runs.
    runner::RunQueue queue(store, settings, runner::standard_run_kinds(), 1);
    runner::Scheduler scheduler(store, queue);
    // tidy receives the same now that set the expiries, so the margins are exact.
    EXPECT_EQ(scheduler.tidy(now), 1u);
    auto exists = [&](const std::string& device_code) {
        return store.read([&](store::Database& db) {
            return areas::device::find_device_code(db, device_code).has_value();
        });
    };
    EXPECT_FALSE(exists(long_gone));
    EXPECT_TRUE(exists(just_expired)); // a client still polling hears "expired"
    EXPECT_TRUE(exists(live));
}

// Two Gateways on one database both see the minute come: each fire, and each
// tenant's daily compaction, is queued by one of them only.
TEST(Scheduler, TwoGatewaysOnOneDatabaseQueueEachFireOnce) {
    // Two stores opened on one temp dir stand for two Gateways sharing one database.
    fixture::TempDir dir;
    store::Store first_store(zenlark::fixture::test_database(dir.path()));
    store::Store second_store(zenlark::fixture::test_database(dir.path()));
    Settings settings;
    auto tenant =
        first_store.write([](store::Database& db) { return store::ensure_tenant(db, "t"); });
    auto due = insert_automation(first_store, tenant, "due", "0 3 * * *", "active");
    // The memory event makes the tenant due for compaction at 03:00 as well, so this minute has
    // two things to queue.
    first_store.write([&](store::Database& db) {
        db.prepare("INSERT INTO memory_events (id, tenant_id, occurred_at, scope, kind, body, "
                   "created_at, updated_at) VALUES ('e1', ?, '2026-12-13T10:00:00.000Z', "
                   "'team', 'note', 'Office closed', '', '')")
            .bind(1, tenant)
            .run();
    });
    runner::RunQueue first_queue(first_store, settings, runner::standard_run_kinds(), 1);
    runner::RunQueue second_queue(second_store, settings, runner::standard_run_kinds(), 1);
    first_queue.start();
    second_queue.start();
    runner::Scheduler first(first_store, first_queue);
    runner::Scheduler second(second_store, second_queue);
    auto minute = at(2026, 12, 14, 3, 0);
    size_t queued_by_second = 0;
    // The second scheduler runs the same minute on another thread while the first runs here. The
    // sum must be 2, whichever of them queued each item.
    std::thread racing([&] { queued_by_second = second.run_due(minute); });
    auto queued_by_first = first.run_due(minute);
    racing.join();
    EXPECT_EQ(queued_by_first + queued_by_second, 2u); // the automation and the compaction
    first_queue.wait_until_idle();
    second_queue.wait_until_idle();
    // One row each shows that neither the fire nor the compaction was queued twice.
    EXPECT_EQ(runs_of(first_store, tenant, "automation", due).size(), 1u);
    EXPECT_EQ(runs_of(first_store, tenant, "memory_compaction", tenant).size(), 1u);
    // The next day's fire is a fire of its own (the events are folded by now).
    EXPECT_EQ(first.run_due(at(2026, 12, 15, 3, 0)), 1u);
}

} // namespace
