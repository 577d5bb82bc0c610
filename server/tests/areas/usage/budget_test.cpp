// The monthly budget as the chat relay enforces it, over real HTTP against a
// scripted provider: prices make each request cost exactly 0.125 so that sums
// are exact in binary.
#include "support/scripted_provider.hpp"
#include "support/test_support.hpp"

#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

using namespace zenlark::fixture;
using json = nlohmann::json;
using namespace std::chrono_literals;

namespace {

constexpr double request_cost = 0.125; // 125 completion tokens at 1.0 per 1k

class Budget : public ::testing::Test {
  protected:
    void SetUp() override {
        std::ofstream(dir.path() / "settings.json")
            << json{{"providers", {{"openai", {{"kind", "openai"}, {"base_url", provider.url()}}}}},
                    {"routes", {{{"model", "gpt-*"}, {"provider", "openai"}}}},
                    {"pricing", {{"gpt-x", {{"prompt_per_1k", 0}, {"completion_per_1k", 1.0}}}}}}
                   .dump();
        key = GatewayProcess::create_key(dir.path());
        gateway = std::make_unique<GatewayProcess>(dir.path());
    }

    void set_cap(double cap) {
        auto headers = bearer(key);
        headers["Content-Type"] = "application/json";
        auto put = gateway->request("PUT", "/tenants/current", headers,
                                    json{{"budget_monthly_usd", cap}}.dump());
        ASSERT_EQ(put.status, 200) << put.body;
    }

    std::string chat_body(bool stream) const {
        return json{{"model", "gpt-x"},
                    {"max_tokens", 125},
                    {"stream", stream},
                    {"messages", {{{"role", "user"}, {"content", "hi"}}}}}
            .dump();
    }

    HttpReply chat() const { return chat(*gateway); }
    HttpReply chat(const GatewayProcess& to) const {
        auto headers = bearer(key);
        headers["Content-Type"] = "application/json";
        return to.request("POST", "/v1/chat/completions", headers, chat_body(false));
    }
    void burst(int gateways);

    // The month's recorded spend once `requests` usage events are in (the
    // relay records usage after the reply has gone).
    double spend_after(int64_t requests) const {
        json usage;
        for (int attempt = 0; attempt < 200; ++attempt) {
            usage = gateway->request("GET", "/tenants/current/usage", bearer(key)).json()["data"];
            int64_t counted = 0;
            for (const auto& row : usage)
                counted += row["request_count"].get<int64_t>();
            if (counted >= requests)
                break;
            std::this_thread::sleep_for(10ms);
        }
        auto tenant = gateway->request("GET", "/tenants/current", bearer(key)).json()["data"];
        return tenant["budget_used_usd"].get<double>();
    }

    TempDir dir;
    ScriptedProvider provider;
    std::string key;
    std::unique_ptr<GatewayProcess> gateway;
};

// 50 requests at once, spread over `gateways` Gateways on one database.
void Budget::burst(int gateways) {
    std::vector<std::unique_ptr<GatewayProcess>> others;
    for (int i = 1; i < gateways; ++i)
        others.push_back(std::make_unique<GatewayProcess>(dir.path()));
    auto to = [&](int i) -> const GatewayProcess& {
        return i % gateways == 0 ? *gateway : *others[i % gateways - 1];
    };
    set_cap(1.0);
    for (int i = 0; i < 50; ++i)
        provider.script(ScriptedProvider::completion("ok", 0, 125));
    // Held, every admitted request is in flight at once: admission cannot
    // lean on spend already recorded.
    provider.hold();
    std::atomic<int> refused = 0, other = 0;
    std::vector<int> statuses(50);
    std::vector<std::thread> clients;
    for (int i = 0; i < 50; ++i)
        clients.emplace_back([&, i] {
            statuses[i] = chat(to(i)).status;
            (statuses[i] == 402 ? refused : other)++;
        });
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (provider.requests().size() + static_cast<size_t>(refused) >= 50)
            break;
        std::this_thread::sleep_for(10ms);
    }
    provider.release();
    for (auto& client : clients)
        client.join();

    int admitted = 0;
    for (int status : statuses) {
        EXPECT_TRUE(status == 200 || status == 402) << status;
        admitted += status == 200;
    }
    EXPECT_EQ(refused, 50 - admitted);
    EXPECT_GT(admitted, 0);
    double spend = spend_after(admitted);
    EXPECT_GE(spend, 1.0);
    EXPECT_LE(spend, 1.0 + request_cost);
    for (int i = 0; i < gateways; ++i)
        EXPECT_EQ(chat(to(i)).status, 402);
}

TEST_F(Budget, AConcurrentBurstPassesTheCapByAtMostOneEstimate) {
    burst(1);
}

TEST_F(Budget, ABurstSplitOverTwoGatewaysPassesTheCapByAtMostOneEstimate) {
    if (!testing_postgresql())
        GTEST_SKIP() << "several Gateways share a PostgreSQL database (ZENLARK_TEST_POSTGRESQL)";
    burst(2);
}

TEST_F(Budget, HoldsOfFailedOrAbandonedRequestsAreGivenBack) {
    // Room for two requests at a time: a hold that leaked would refuse the
    // third attempt below.
    set_cap(2 * request_cost);
    for (int i = 0; i < 4; ++i) {
        // Nothing scripted: the provider answers 500.
        EXPECT_EQ(chat().status, 502) << "failed attempt " << i;
    }
    for (int i = 0; i < 4; ++i) {
        provider.hold();
        {
            RawConnection client(gateway->port());
            auto body = chat_body(i % 2 == 1);
            client.send("POST /v1/chat/completions HTTP/1.1\r\nHost: 127.0.0.1:" +
                        std::to_string(gateway->port()) + "\r\nAuthorization: Bearer " + key +
                        "\r\nContent-Type: application/json\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\n\r\n" + body);
            ASSERT_TRUE(provider.wait_for_requests(5 + i, 5s));
        }
        provider.release();
        // Answered with nothing scripted before the next request is scripted.
        ASSERT_TRUE(provider.wait_until_idle(5s));
    }
    provider.script(ScriptedProvider::completion("ok", 0, 125));
    provider.script(ScriptedProvider::completion("ok", 0, 125));
    EXPECT_EQ(chat().status, 200);
    EXPECT_EQ(chat().status, 200);
    // Only the two completed requests cost anything.
    EXPECT_EQ(spend_after(10), 2 * request_cost);
    EXPECT_EQ(chat().status, 402);
}

} // namespace
