// Every write the Gateway acknowledged survives a SIGKILL in the middle of a
// burst of writes.
#include "store/database.hpp"
#include "store/store.hpp"
#include "support/test_support.hpp"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace zenlark::fixture;

TEST(CrashSafety, AcknowledgedWritesSurviveSigkill) {
    TempDir dir;
    auto gateway = std::make_unique<GatewayProcess>(dir.path());
    std::mutex mutex;
    std::vector<std::string> acknowledged;
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    writers.reserve(4);
    for (int i = 0; i < 4; ++i) {
        writers.emplace_back([&, i] {
            while (!stop) {
                try {
                    auto reply = gateway->request(
                        "POST", "/auth/device/start", {{"Content-Type", "application/json"}},
                        R"({"clientName": "writer )" + std::to_string(i) + "\"}");
                    if (reply.status != 200)
                        continue;
                    std::lock_guard lock(mutex);
                    acknowledged.push_back(reply.json()["data"]["user_code"]);
                } catch (const std::exception&) {
                    return; // the server is gone
                }
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    gateway->kill_hard();
    stop = true;
    for (auto& writer : writers)
        writer.join();
    ASSERT_GT(acknowledged.size(), 20u);

    // The next start recovers the write-ahead log; every acknowledged row is there.
    zenlark::store::Store store(dir.path());
    store.read([&](zenlark::store::Database& db) {
        for (const auto& code : acknowledged) {
            auto find = db.prepare("SELECT client_name FROM device_codes WHERE user_code = ?");
            find.bind(1, code);
            EXPECT_TRUE(find.step()) << code;
        }
    });
}
