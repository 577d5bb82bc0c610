// Two Gateway processes on one PostgreSQL database, as behind a load balancer:
// sign-ins, records and runs work whichever one a request reaches, every run
// and schedule fire happens once, and a Gateway killed with runs queued leaves
// them to the other.
#include "support/scripted_provider.hpp"
#include "support/test_support.hpp"

#include <algorithm>
#include <date/tz.h>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

using namespace zenlark::fixture;
using json = nlohmann::json;
using namespace std::chrono_literals;

namespace {

// These headers are for unauthenticated JSON requests, which carry no bearer key.
const std::map<std::string, std::string> json_type = {{"Content-Type", "application/json"}};

// Each test starts two Gateway processes sharing one directory, and with it the settings, the key
// and the clock file. It needs a PostgreSQL test database.
class SeveralGateways : public ::testing::Test {
  protected:
    void SetUp() override {
        // Without PostgreSQL every test is skipped; the message names the environment variable
        // that enables it.
        if (!testing_postgresql())
            GTEST_SKIP() << "several Gateways share a PostgreSQL database "
                            "(ZENLARK_TEST_POSTGRESQL)";
        // One worker and a one-second lease make each process take runs one at a time, and let an
        // abandoned run's lease lapse within seconds.
        std::ofstream(dir.path() / "settings.json")
            << json{{"run_workers", 1}, {"run_lease_seconds", 1}};
        // The key is created before either process starts, so both accept it.
        key = GatewayProcess::create_key(dir.path());
        // Every model call gets the same scripted completion, so a run's success depends only on
        // being performed.
        provider.respond_with(
            [](const json&) { return ScriptedProvider::completion("done", 3, 2); });
        first = start();
        second = start();
    }
    // The provider is released before the processes are reset, so any request it holds is let go
    // first.
    void TearDown() override {
        provider.release();
        first.reset();
        second.reset();
    }
    // The environment points each process at the scripted provider and at the shared clock file.
    std::unique_ptr<GatewayProcess> start() {
        return std::make_unique<GatewayProcess>(
            dir.path(), std::vector<std::string>{},
            std::map<std::string, std::string>{{"ZENLARK_UPSTREAM_URL", provider.url()},
                                               {"ZENLARK_RUN_MODEL", "scripted-model"},
                                               {"ZENLARK_TEST_CLOCK_FILE", clock_file().string()}});
    }
    // Both processes read this file as a clock shift; the automation test writes it to move them
    // just past a minute.
    std::filesystem::path clock_file() const { return dir.path() / "clock-shift"; }

    // This adds the bearer key and a JSON content type; a null body is sent as an empty string.
    HttpReply call(GatewayProcess& gateway, const std::string& method, const std::string& path,
                   const json& body = nullptr) {
        auto headers = bearer(key);
        headers["Content-Type"] = "application/json";
        return gateway.request(method, path, headers, body.is_null() ? "" : body.dump());
    }
    // The assistant is created and activated through the first Gateway, while runs_of reads
    // through the second.
    std::string create_webhook_assistant() {
        auto reply = call(*first, "POST", "/assistants",
                          {{"name", "Hook"}, {"systemPrompt", "p"}, {"triggerType", "webhook"}});
        EXPECT_EQ(reply.status, 201) << reply.body;
        std::string id = reply.json()["data"]["id"];
        EXPECT_EQ(call(*first, "POST", "/assistants/" + id + "/activate").status, 200);
        return id;
    }
    // Reading through the second means every check reads, from the shared database, what the first
    // wrote or queued.
    json runs_of(const std::string& assistant) {
        return call(*second, "GET", "/assistants/" + assistant + "/runs").json()["data"];
    }
    size_t count_status(const std::string& assistant, const std::string& status) {
        auto runs = runs_of(assistant);
        return static_cast<size_t>(std::count_if(
            runs.begin(), runs.end(), [&](const json& run) { return run["status"] == status; }));
    }
    // This polls every 50 ms until the check passes, and returns false once the patience runs out.
    static bool eventually(const std::function<bool()>& check,
                           std::chrono::seconds patience = 20s) {
        for (auto until = std::chrono::steady_clock::now() + patience;
             std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(50ms))
            if (check())
                return true;
        return false;
    }
    // What the model was asked, one entry per call.
    std::vector<std::string> inputs_seen() {
        // messages[1] holds the run's input. The list is sorted so it compares directly with the
        // sorted expected inputs, and so adjacent_find can spot a repeat.
        std::vector<std::string> inputs;
        for (const auto& request : provider.requests())
            inputs.push_back(request["messages"][1]["content"]);
        std::sort(inputs.begin(), inputs.end());
        return inputs;
    }

    TempDir dir;
    ScriptedProvider provider;
    std::string key;
    std::unique_ptr<GatewayProcess> first, second;
};

// The sign-in starts on the first Gateway and is approved and polled on the second. The resulting
// key is then accepted by the first.
TEST_F(SeveralGateways, ADeviceSignInStartedOnOneIsApprovedAndPolledOnTheOther) {
    auto started = first->request("POST", "/auth/device/start", json_type,
                                  R"({"clientName": "Zenlark Desktop"})");
    ASSERT_EQ(started.status, 200) << started.body;
    std::string device_code = started.json()["data"]["device_code"];
    std::string user_code = started.json()["data"]["user_code"];
    auto approved = second->request("POST", "/auth/device",
                                    {{"Content-Type", "application/x-www-form-urlencoded"}},
                                    "user_code=" + user_code + "&name=Ada&email=ada%40example.com");
    ASSERT_EQ(approved.status, 200) << approved.body;
    auto polled = second->request("POST", "/auth/device/poll", json_type,
                                  json{{"device_code", device_code}}.dump());
    ASSERT_EQ(polled.status, 200) << polled.body;
    ASSERT_EQ(polled.json()["data"]["status"], "approved");
    std::string device_key = polled.json()["data"]["api_key"];
    EXPECT_EQ(first->request("GET", "/auth/session", bearer(device_key)).status, 200);
}

// The record is created on the first, read and updated on the second, and the update is seen back
// on the first.
TEST_F(SeveralGateways, ARecordMadeOnOneIsReadAndUpdatedOnTheOther) {
    auto created = call(*first, "POST", "/skills", {{"name", "Brief"}, {"slug", "brief"}});
    ASSERT_EQ(created.status, 201) << created.body;
    std::string id = created.json()["data"]["id"];
    auto read = call(*second, "GET", "/skills/" + id);
    ASSERT_EQ(read.status, 200) << read.body;
    EXPECT_EQ(read.json()["data"]["name"], "Brief");
    ASSERT_EQ(call(*second, "PUT", "/skills/" + id, {{"name", "Weekly brief"}}).status, 200);
    EXPECT_EQ(call(*first, "GET", "/skills/" + id).json()["data"]["name"], "Weekly brief");
}

// 200 webhook posts alternate between the Gateways. Each input must reach the provider exactly
// once, with up to 120 seconds for all runs to succeed.
TEST_F(SeveralGateways, WebhookRunsPostedToBothRunEachExactlyOnce) {
    auto assistant = create_webhook_assistant();
    constexpr int runs = 200;
    std::vector<std::string> expected;
    for (int i = 0; i < runs; ++i) {
        auto input = "event " + std::to_string(1000 + i);
        expected.push_back(input);
        auto& gateway = i % 2 ? *first : *second;
        auto reply = gateway.request("POST", "/webhooks/assistant/" + assistant, {}, input);
        ASSERT_EQ(reply.status, 202) << reply.body;
    }
    std::sort(expected.begin(), expected.end());
    ASSERT_TRUE(eventually([&] { return count_status(assistant, "success") == runs; }, 120s))
        << count_status(assistant, "success") << " of " << runs;
    EXPECT_EQ(inputs_seen(), expected);
}

TEST_F(SeveralGateways, AnAutomationDueAtTheNextMinuteFiresOnceWithBothUp) {
    // This is the next whole minute at least one second ahead; its UTC hour and minute become a
    // daily cron.
    auto due = date::ceil<std::chrono::minutes>(std::chrono::system_clock::now() + 1s);
    auto wall = date::make_zoned(date::locate_zone("UTC"), due).get_local_time();
    date::hh_mm_ss clock{wall - date::floor<date::days>(wall)};
    auto cron = std::to_string(clock.minutes().count()) + " " +
                std::to_string(clock.hours().count()) + " * * *";
    auto created = call(*first, "POST", "/automations",
                        {{"name", "Next minute"},
                         {"systemPrompt", "p"},
                         {"scheduleCron", cron},
                         {"scheduleTimezone", "UTC"},
                         {"status", "active"}});
    ASSERT_EQ(created.status, 201) << created.body;
    std::string id = created.json()["data"]["id"];
    // Both Gateways' clocks move just past the minute.
    std::ofstream(clock_file())
        << std::chrono::duration<double>(due - std::chrono::system_clock::now()).count() + 0.2;
    // Runs are read through the second Gateway, though the automation was created on the first.
    auto runs = [&] { return call(*second, "GET", "/automations/" + id + "/runs").json()["data"]; };
    ASSERT_TRUE(eventually([&] { return !runs().empty() && runs()[0]["status"] == "success"; }));
    // Both schedulers have looked at the minute well before this.
    std::this_thread::sleep_for(2s);
    // After two more seconds there is still one run and one provider call, so neither scheduler
    // fired the minute twice.
    EXPECT_EQ(runs().size(), 1u);
    EXPECT_EQ(provider.requests().size(), 1u);
}

TEST_F(SeveralGateways, AKilledGatewaysQueuedRunsAreRunByTheOtherAndNoneTwice) {
    auto assistant = create_webhook_assistant();
    // With the second down, every queued run belongs to the first Gateway.
    second.reset(); // only the first takes runs while they are queued
    // The provider holds its replies, so the first run stays under way while the other four wait
    // queued.
    provider.hold();
    std::vector<std::string> run_ids;
    for (int i = 0; i < 5; ++i) {
        auto reply = first->request("POST", "/webhooks/assistant/" + assistant, {},
                                    "queued " + std::to_string(i));
        ASSERT_EQ(reply.status, 202) << reply.body;
        run_ids.push_back(reply.json()["data"]["id"]);
    }
    // The kill happens only once a run is surely under way, so there is one run left running and
    // four left queued.
    ASSERT_TRUE(provider.wait_for_requests(1, 10s));
    first->kill_hard();
    // A fresh second Gateway starts after the kill and must find the four queued runs and the
    // lapsed lease.
    second = start();
    provider.release();
    // The run under way when the first died is interrupted once its lease
    // lapses; the four it had queued run on the second.
    ASSERT_TRUE(eventually([&] {
        return count_status(assistant, "success") == 4 &&
               count_status(assistant, "interrupted") == 1;
    })) << runs_of(assistant).dump();
    // Five inputs with no repeat: the interrupted run called the provider once and was not
    // performed again.
    auto inputs = inputs_seen();
    EXPECT_EQ(inputs.size(), 5u);
    EXPECT_EQ(std::adjacent_find(inputs.begin(), inputs.end()), inputs.end())
        << "a run was repeated";
}

} // namespace
