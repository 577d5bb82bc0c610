// Runs through the real binary over real HTTP with a provider that holds its
// replies (a slow model): waiting runs hold no request worker, webhooks answer
// at once, a client that leaves does not stop its run, and a run under way
// when the process is killed is interrupted after the restart.
#include "support/scripted_provider.hpp"
#include "support/test_support.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <date/tz.h>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

using namespace zenlark::fixture;
using json = nlohmann::json;
using namespace std::chrono_literals;

namespace {

class RunQueueGateway : public ::testing::Test {
  protected:
    // settings.json is written only when run_workers is given, so a file the test wrote before
    // calling start() survives; the key is created only once, so a second start() after a kill
    // reuses the same key and data directory.
    void start(std::optional<int> run_workers = std::nullopt) {
        if (run_workers)
            std::ofstream(dir.path() / "settings.json") << json{{"run_workers", *run_workers}};
        if (key.empty())
            key = GatewayProcess::create_key(dir.path());
        gateway = std::make_unique<GatewayProcess>(
            dir.path(), std::vector<std::string>{},
            std::map<std::string, std::string>{{"ZENLARK_UPSTREAM_URL", provider.url()},
                                               {"ZENLARK_RUN_MODEL", "scripted-model"},
                                               {"ZENLARK_TEST_CLOCK_FILE", clock_file().string()}});
    }
    std::filesystem::path clock_file() const { return dir.path() / "clock-shift"; }
    // A held reply must not keep a stopping Gateway waiting for its run.
    void TearDown() override {
        provider.release();
        gateway.reset();
    }

    HttpReply call(const std::string& method, const std::string& path,
                   const std::string& body = {}) {
        auto headers = bearer(key);
        headers["Content-Type"] = "application/json";
        return gateway->request(method, path, headers, body);
    }
    // A new assistant must be activated before its runs and webhooks are accepted, so both calls
    // are checked.
    std::string create_assistant(const std::string& trigger) {
        auto reply =
            call("POST", "/assistants",
                 json{{"name", "Slow"}, {"systemPrompt", "p"}, {"triggerType", trigger}}.dump());
        EXPECT_EQ(reply.status, 201) << reply.body;
        std::string id = reply.json()["data"]["id"];
        EXPECT_EQ(call("POST", "/assistants/" + id + "/activate").status, 200);
        return id;
    }
    json runs_of(const std::string& assistant) {
        return call("GET", "/assistants/" + assistant + "/runs").json()["data"];
    }
    size_t count_status(const std::string& assistant, const std::string& status) {
        auto runs = runs_of(assistant);
        return static_cast<size_t>(std::count_if(
            runs.begin(), runs.end(), [&](const json& run) { return run["status"] == status; }));
    }
    // Polls every 20 ms for up to ten seconds; the gateway's run state changes asynchronously, so
    // single reads would race.
    bool eventually(const std::function<bool()>& check) {
        for (auto until = std::chrono::steady_clock::now() + 10s;
             std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(20ms))
            if (check())
                return true;
        return false;
    }
    void script_replies(int count) {
        for (int i = 0; i < count; ++i)
            provider.script(ScriptedProvider::completion("done", 3, 2));
    }

    TempDir dir;
    ScriptedProvider provider;
    std::string key;
    std::unique_ptr<GatewayProcess> gateway;
};

template <class F> std::chrono::milliseconds timed(F&& f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
}

// Six blocking manual calls exceed the four request workers, so if waiting runs held request
// workers the tenant and webhook calls below could not be answered within a second; with the
// provider held, exactly two runs reach it and the rest queue.
TEST_F(RunQueueGateway, SlowRunsHoldNoRequestWorkerAndQueuedRunsAllFinish) {
    start(); // the default pool: two run workers, against four request workers
    auto assistant = create_assistant("webhook");
    provider.hold();
    // Seven replies: one for each of the six manual runs and one for the webhook run.
    script_replies(7);

    constexpr int manual_runs = 6;
    std::vector<HttpReply> replies(manual_runs);
    std::vector<std::thread> callers;
    callers.reserve(manual_runs);
    for (int i = 0; i < manual_runs; ++i)
        callers.emplace_back(
            [&, i] { replies[i] = call("POST", "/assistants/" + assistant + "/run", "{}"); });
    ASSERT_TRUE(provider.wait_for_requests(2, 10s));
    // Waiting until all six runs exist makes sure every caller's request has been accepted before
    // the other calls are timed.
    ASSERT_TRUE(eventually([&] { return runs_of(assistant).size() == manual_runs; }));

    HttpReply tenant;
    EXPECT_LT(timed([&] { tenant = call("GET", "/tenants/current"); }), 1000ms);
    EXPECT_EQ(tenant.status, 200);
    HttpReply hook;
    EXPECT_LT(timed([&] {
                  hook = gateway->request("POST", "/webhooks/assistant/" + assistant, {}, "hello");
              }),
              1000ms);
    ASSERT_EQ(hook.status, 202) << hook.body;
    EXPECT_EQ(hook.json()["data"]["status"], "queued");
    EXPECT_EQ(count_status(assistant, "running"), 2u);
    // 6 − 2 = 4 manual runs are still queued, plus the webhook's run, which makes 5.
    EXPECT_EQ(count_status(assistant, "queued"), manual_runs - 2 + 1u);

    provider.release();
    for (auto& caller : callers)
        caller.join();
    for (const auto& reply : replies) {
        ASSERT_EQ(reply.status, 200) << reply.body;
        EXPECT_EQ(reply.json()["data"]["status"], "success");
        EXPECT_EQ(reply.json()["data"]["outputPreview"], "done");
        // The tokens total is the 3 + 2 given to each scripted completion.
        EXPECT_EQ(reply.json()["data"]["tokens"], 5);
    }
    EXPECT_TRUE(eventually([&] { return count_status(assistant, "success") == manual_runs + 1u; }));
    // At no time did more than two requests reach the provider, matching the two run workers.
    EXPECT_EQ(provider.most_in_flight(), 2u);
}

// The raw socket sends a complete request and never reads; closing it when the block ends is the
// client leaving while its run is held at the provider.
TEST_F(RunQueueGateway, AClientThatLeavesStopsWaitingButItsRunFinishes) {
    start();
    auto assistant = create_assistant("manual");
    provider.hold();
    script_replies(1);
    {
        boost::asio::io_context ioc;
        boost::asio::ip::tcp::socket socket(ioc);
        socket.connect({boost::asio::ip::make_address("127.0.0.1"),
                        static_cast<unsigned short>(gateway->port())});
        std::string request =
            "POST /assistants/" + assistant +
            "/run HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(gateway->port()) +
            "\r\nAuthorization: Bearer " + key + "\r\nContent-Length: 2\r\n\r\n{}";
        boost::asio::write(socket, boost::asio::buffer(request));
        // The run must have reached the provider before the hang-up, so the test covers a run
        // already under way rather than one still queued.
        ASSERT_TRUE(provider.wait_for_requests(1, 10s));
    } // the client hangs up while its run is under way
    provider.release();
    EXPECT_TRUE(eventually([&] { return count_status(assistant, "success") == 1; }));
}

// With a one-second reply wait, the call returns after about a second with status "running" while
// the provider is still holding; the 900 ms and 5000 ms bounds allow for timing jitter.
TEST_F(RunQueueGateway, AManualRunLongerThanTheReplyWaitIsAnsweredRunningAndStillFinishes) {
    std::ofstream(dir.path() / "settings.json") << json{{"run_reply_wait_seconds", 1}};
    start();
    auto assistant = create_assistant("manual");
    provider.hold();
    script_replies(1);
    HttpReply reply;
    auto waited = timed([&] { reply = call("POST", "/assistants/" + assistant + "/run", "{}"); });
    EXPECT_GE(waited, 900ms);
    EXPECT_LT(waited, 5000ms);
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.json()["data"]["status"], "running");
    auto id = reply.json()["data"]["id"].get<std::string>();
    provider.release();
    EXPECT_TRUE(eventually([&] {
        return call("GET", "/assistants/" + assistant + "/runs/" + id).json()["data"]["status"] ==
               "success";
    }));
    auto run = call("GET", "/assistants/" + assistant + "/runs/" + id).json()["data"];
    EXPECT_EQ(run["trigger_type"], "manual");
    EXPECT_TRUE(run["trigger_source"].is_string()); // who started it
}

// If now is 14:30:55, the test sleeps to 14:31:05 and the due minute is 14:32:00 UTC; in New York
// during daylight saving time that is 10:32, giving the cron "32 10 * * *".
TEST_F(RunQueueGateway, AnActiveAutomationFiresWhenTheShiftedClockReachesItsMinute) {
    start();
    script_replies(1);
    // The next minute of the Gateway's clock, in New York's wall-clock time;
    // close to a minute's end, the one after, so the minute cannot pass meanwhile.
    if (std::chrono::system_clock::now() -
            std::chrono::floor<std::chrono::minutes>(std::chrono::system_clock::now()) >
        50s)
        std::this_thread::sleep_for(10s);
    auto now = std::chrono::system_clock::now();
    auto due = std::chrono::floor<std::chrono::minutes>(now) + std::chrono::minutes(1);
    auto zone = date::locate_zone("America/New_York");
    auto wall = date::make_zoned(zone, due).get_local_time();
    auto day = date::floor<date::days>(wall);
    date::hh_mm_ss clock{wall - day};
    auto cron = std::to_string(clock.minutes().count()) + " " +
                std::to_string(clock.hours().count()) + " * * *";
    auto created = call("POST", "/automations",
                        json{{"name", "Next minute"},
                             {"systemPrompt", "p"},
                             {"scheduleCron", cron},
                             {"scheduleTimezone", "America/New_York"},
                             {"status", "active"}}
                            .dump());
    ASSERT_EQ(created.status, 201) << created.body;
    std::string id = created.json()["data"]["id"];

    // Move the Gateway's clock just past the minute instead of waiting for it.
    auto shift =
        std::chrono::duration<double>(due - std::chrono::system_clock::now()).count() + 0.2;
    std::ofstream(clock_file()) << shift;
    auto runs = [&] { return call("GET", "/automations/" + id + "/runs").json()["data"]; };
    ASSERT_TRUE(eventually([&] { return runs().size() == 1 && runs()[0]["status"] == "success"; }));
    EXPECT_EQ(runs()[0]["trigger_type"], "schedule");
    // A scheduled run records its cron expression and time zone, separated by a space, as its
    // trigger source.
    EXPECT_EQ(runs()[0]["trigger_source"], cron + " America/New_York");
}

// On SQLite the restart interrupts it at once; on a database other Gateways
// may share, once the dead process's lease on it lapses.
TEST_F(RunQueueGateway, ARunUnderWayWhenTheProcessIsKilledIsInterruptedAfterRestart) {
    // With one run worker, "first" runs and holds the only worker while "second" stays queued; the
    // one-second lease is kept short so that it lapses quickly after the kill.
    std::ofstream(dir.path() / "settings.json")
        << json{{"run_workers", 1}, {"run_lease_seconds", 1}};
    start();
    auto assistant = create_assistant("webhook");
    provider.hold();
    auto fire = [&](const std::string& input) {
        auto reply = gateway->request("POST", "/webhooks/assistant/" + assistant, {}, input);
        EXPECT_EQ(reply.status, 202) << reply.body;
        return reply.json()["data"]["id"].get<std::string>();
    };
    auto under_way = fire("first");
    auto waiting = fire("second");
    ASSERT_TRUE(provider.wait_for_requests(1, 10s));
    // The process is killed while "first" is held at the provider, so its run is still marked
    // running in the stored state.
    gateway->kill_hard();
    // The killed run's held request gets one of these too; its answer goes nowhere.
    script_replies(2);
    provider.release();
    // The restart uses the same directory and key and the same provider object, so the state
    // written before the kill is found again.
    start();
    auto status_of = [&](const std::string& id) {
        return call("GET", "/assistants/" + assistant + "/runs/" + id).json()["data"];
    };
    EXPECT_TRUE(eventually([&] { return status_of(waiting)["status"] == "success"; }));
    // The loop waits for "first" to leave "running", which may happen only once the dead process's
    // lease has lapsed.
    EXPECT_TRUE(eventually([&] { return status_of(under_way)["status"] != "running"; }));
    auto interrupted = status_of(under_way);
    EXPECT_EQ(interrupted["status"], "interrupted");
    EXPECT_TRUE(interrupted["completed_at"].is_string());
    EXPECT_TRUE(interrupted["error_message"].is_string());
    // The interrupted run is not repeated: the provider saw it once, then the queued one.
    auto requests = provider.requests();
    // Only two requests reached the provider, and the second carries the webhook body "second", so
    // the interrupted run was not sent again.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1]["messages"][1]["content"], "second");
}

} // namespace
