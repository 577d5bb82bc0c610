// Requests whose framing is ambiguous (the ground of request smuggling behind
// a proxy) are answered 400 and their connection closed.
#include "support/test_support.hpp"

#include <gtest/gtest.h>

using namespace zenlark::fixture;

namespace {

TEST(RequestFraming, AmbiguousLengthsAreAnswered400AndClosed) {
    TempDir dir;
    GatewayProcess gateway(dir.path());
    auto head =
        "POST /auth/device/poll HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(gateway.port()) +
        "\r\nContent-Type: application/json\r\n";
    struct Case {
        std::string name, headers, body;
    };
    std::vector<Case> cases = {
        {"length and chunked", "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n",
         "2\r\n{}\r\n0\r\n\r\n"},
        {"chunked and length", "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n",
         "2\r\n{}\r\n0\r\n\r\n"},
        {"two lengths", "Content-Length: 2\r\nContent-Length: 7\r\n", "{}\r\n\r\n\r\n"},
    };
    for (const auto& c : cases) {
        RawConnection connection(gateway.port());
        // A second request after it must never be read as part of the first.
        connection.send(head + c.headers + "\r\n" + c.body + "GET /auth/device HTTP/1.1\r\n\r\n");
        auto reply = connection.read_until_closed(std::chrono::seconds(5));
        ASSERT_TRUE(reply) << c.name << ": the connection stayed open";
        EXPECT_EQ(reply->rfind("HTTP/1.1 400 ", 0), 0u) << c.name << ": " << *reply;
        EXPECT_EQ(reply->find("HTTP/1.1", 1), std::string::npos) << c.name << ": " << *reply;
    }
    EXPECT_EQ(gateway.request("GET", "/auth/device").status, 200);
}

} // namespace
