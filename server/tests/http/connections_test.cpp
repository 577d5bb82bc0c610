// Open connections are capped in total and per client address, idle ones
// close sooner when most places are taken, and running out of descriptors
// pauses accepting instead of spinning.
#include "support/test_support.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>
#include <thread>

using namespace zenlark::fixture;
using namespace std::chrono_literals;

namespace {

std::string get_request(int port, const std::string& extra_headers = {}) {
    return "GET /auth/device HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" +
           extra_headers + "\r\n";
}

// The server answers a request on a connection that has a place.
bool answered(int port) {
    RawConnection connection(port);
    connection.send(get_request(port, "Connection: close\r\n"));
    auto reply = connection.read_until_closed(5s);
    return reply && reply->rfind("HTTP/1.1 200 ", 0) == 0;
}

TEST(Connections, OverACapAreClosedAtOnce) {
    struct Case {
        std::string name;
        int total, per_client, open_before_refusal;
    };
    std::vector<Case> cases = {{"total", 4, 100, 4}, {"per client", 100, 3, 3}};
    for (const auto& c : cases) {
        TempDir dir;
        std::ofstream(dir.path() / "settings.json") << nlohmann::json{
            {"max_connections", c.total},
            {"max_connections_per_client", c.per_client}}.dump();
        GatewayProcess gateway(dir.path());
        std::vector<std::unique_ptr<RawConnection>> held;
        held.reserve(static_cast<size_t>(c.open_before_refusal));
        for (int i = 0; i < c.open_before_refusal; ++i)
            held.push_back(std::make_unique<RawConnection>(gateway.port()));
        RawConnection refused(gateway.port());
        auto closed = refused.read_until_closed(2s);
        ASSERT_TRUE(closed) << c.name << ": over the cap but kept open";
        EXPECT_TRUE(closed->empty()) << c.name;

        // A place given back is a place for the next client.
        held.pop_back();
        bool served = false;
        for (int attempt = 0; attempt < 20 && !served; ++attempt) {
            served = answered(gateway.port());
            if (!served)
                std::this_thread::sleep_for(100ms);
        }
        EXPECT_TRUE(served) << c.name;
    }
}

TEST(Connections, IdleOnesCloseSoonerWhenMostPlacesAreTaken) {
    TempDir dir;
    std::ofstream(dir.path() / "settings.json") << R"({"max_connections": 4})";
    GatewayProcess gateway(dir.path());
    std::vector<std::unique_ptr<RawConnection>> open;
    open.reserve(3);
    for (int i = 0; i < 3; ++i)
        open.push_back(std::make_unique<RawConnection>(gateway.port()));
    // Kept alive after its reply, it would wait a minute for the next request.
    open[0]->send(get_request(gateway.port()));
    auto reply = open[0]->read_until_closed(10s);
    ASSERT_TRUE(reply) << "an idle connection was kept while the Gateway was crowded";
    EXPECT_EQ(reply->rfind("HTTP/1.1 200 ", 0), 0u);
}

long cpu_ticks(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long user = 0, system = 0;
    // Fields 14 and 15 (utime, stime), counted from the state after the name.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            user = std::stol(field);
        if (i == 15)
            system = std::stol(field);
    }
    return user + system;
}

size_t lines_with(const std::filesystem::path& file, const std::string& text) {
    std::ifstream in(file);
    size_t count = 0;
    for (std::string line; std::getline(in, line);)
        count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}

TEST(Connections, RunningOutOfDescriptorsPausesAccepting) {
    TempDir dir;
    auto log = dir.path() / "stderr.log";
    GatewayProcess gateway(dir.path() / "data", {}, {}, log);
    ASSERT_TRUE(answered(gateway.port()));
    // A few descriptors above what the idle process holds, as under `ulimit -n`.
    auto in_use = std::distance(
        std::filesystem::directory_iterator("/proc/" + std::to_string(gateway.pid()) + "/fd"), {});
    rlimit low{static_cast<rlim_t>(in_use + 3), static_cast<rlim_t>(in_use + 3)};
    ASSERT_EQ(prlimit(gateway.pid(), RLIMIT_NOFILE, &low, nullptr), 0);

    std::vector<std::unique_ptr<RawConnection>> flood;
    flood.reserve(20);
    for (int i = 0; i < 20; ++i)
        flood.push_back(std::make_unique<RawConnection>(gateway.port()));
    std::this_thread::sleep_for(200ms);
    auto before = cpu_ticks(gateway.pid());
    std::this_thread::sleep_for(1s);
    auto spent = cpu_ticks(gateway.pid()) - before;
    EXPECT_LT(spent, sysconf(_SC_CLK_TCK) / 2)
        << "ticks of CPU in one second while out of descriptors";
    EXPECT_EQ(lines_with(log, "pausing new connections"), 1u);

    // Once the flood is gone, requests are served again.
    flood.clear();
    bool served = false;
    for (int attempt = 0; attempt < 30 && !served; ++attempt) {
        served = answered(gateway.port());
        if (!served)
            std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(served);
}

} // namespace
