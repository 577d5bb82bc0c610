// Keys are authenticated from memory once seen; a key revoked in the database
// (here by the CLI, another process) stops working within the cache's life.
#include "auth/key_cache.hpp"
#include "support/test_support.hpp"

#include <gtest/gtest.h>
#include <thread>

using namespace zenlark::fixture;
using namespace std::chrono_literals;

namespace {
std::pair<int, std::string> revoke(const std::filesystem::path& data_dir,
                                   const std::string& prefix) {
    std::vector<std::string> argv = {ZENLARK_GATEWAY_BIN, "key",      "revoke", "--data",
                                     data_dir.string(),   "--prefix", prefix};
    auto database = database_arguments(data_dir);
    argv.insert(argv.end(), database.begin(), database.end());
    return run_command(argv);
}
} // namespace

TEST(KeyCache, ARevokedKeyIsRefusedSoonAndOtherKeysKeepWorking) {
    TempDir dir;
    auto revoked = GatewayProcess::create_key(dir.path(), "default", "a@example.com");
    auto kept = GatewayProcess::create_key(dir.path(), "default", "b@example.com");
    GatewayProcess gateway(dir.path());
    for (const auto& key : {revoked, kept})
        ASSERT_EQ(gateway.request("GET", "/auth/session", bearer(key)).status, 200);

    auto [code, out] = revoke(dir.path(), revoked.substr(0, 12));
    ASSERT_EQ(code, 0) << out;
    auto deadline = std::chrono::steady_clock::now() + zenlark::auth::KeyCache::lifetime + 5s;
    int status = 200;
    while (status == 200 && std::chrono::steady_clock::now() < deadline) {
        status = gateway.request("GET", "/auth/session", bearer(revoked)).status;
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(status, 401);
    EXPECT_EQ(gateway.request("GET", "/auth/session", bearer(kept)).status, 200);
    // A prefix that names no live key is an error, not a silent success.
    EXPECT_EQ(revoke(dir.path(), revoked.substr(0, 12)).first, 1);
}
