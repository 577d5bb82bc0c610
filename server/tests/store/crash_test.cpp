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
    auto key = GatewayProcess::create_key(dir.path());
    auto gateway = std::make_unique<GatewayProcess>(dir.path());
    auto headers = bearer(key);
    headers["Content-Type"] = "application/json";
    std::mutex mutex;
    std::vector<std::string> acknowledged;
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    writers.reserve(4);
    for (int i = 0; i < 4; ++i) {
        // Four writers post tool creations in a loop until stopped. An id is recorded only after a
        // 201 reply, so `acknowledged` holds just the writes the server confirmed.
        writers.emplace_back([&, i] {
            while (!stop) {
                try {
                    auto reply = gateway->request("POST", "/tools", headers,
                                                  R"({"toolType": "github", "name": "writer )" +
                                                      std::to_string(i) + "\"}");
                    if (reply.status != 201)
                        continue;
                    // All four threads append to one vector, so each push takes the mutex.
                    std::lock_guard lock(mutex);
                    acknowledged.push_back(reply.json()["data"]["id"]);
                } catch (const std::exception&) {
                    return; // the server is gone
                }
            }
        });
    }
    // Lets the writers build up a burst of acknowledged writes before the kill.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    // The kill comes before `stop` is set, so it lands while requests are in flight. Each writer
    // then fails its next request and returns through the catch.
    gateway->kill_hard();
    stop = true;
    for (auto& writer : writers)
        writer.join();
    // Needs more than 20 confirmed writes so that the recovery check covers a real burst, not a
    // handful.
    ASSERT_GT(acknowledged.size(), 20u);

    // The next start recovers the write-ahead log; every acknowledged row is there.
    zenlark::store::Store store(zenlark::fixture::test_database(dir.path()));
    // Opens the same data directory again after the kill and looks up every acknowledged id. A
    // missing row fails with that id in the message.
    store.read([&](zenlark::store::Database& db) {
        for (const auto& id : acknowledged) {
            auto find = db.prepare("SELECT name FROM tools WHERE id = ?");
            find.bind(1, id);
            EXPECT_TRUE(find.step()) << id;
        }
    });
}
