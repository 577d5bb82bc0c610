// Chat replies, plain and streamed, leave the client's connection open for
// its next request, also when the client sends that request while its reply
// is still being made (the Gateway is then reading the socket to notice the
// client leaving).
#include "support/scripted_provider.hpp"
#include "support/test_support.hpp"

#include <gtest/gtest.h>

using namespace zenlark::fixture;
using namespace std::chrono_literals;
using json = nlohmann::json;

namespace {

// Builds a raw POST whose Content-Length counts the JSON body's bytes, so several requests can be
// sent back to back on one socket.
std::string chat_request(int port, const std::string& key, bool stream) {
    auto body = json{{"model", "gpt-x"},
                     {"stream", stream},
                     {"messages", {{{"role", "user"}, {"content", "hi"}}}}}
                    .dump();
    return "POST /v1/chat/completions HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nAuthorization: Bearer " + key +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

// The server closes the connection after answering this, which lets `read_until_closed` finish.
std::string closing_request(int port) {
    return "GET /auth/device HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nConnection: close\r\n\r\n";
}

std::vector<size_t> positions(const std::string& text, const std::string& part) {
    std::vector<size_t> found;
    // The next search starts one past each match, so overlapping occurrences are counted too.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        found.push_back(at);
    return found;
}

} // namespace

TEST(KeepAlive, ChatRepliesKeepTheConnectionForRequestsSentBeforeOrAfterThem) {
    TempDir dir;
    auto key = GatewayProcess::create_key(dir.path());
    ScriptedProvider provider;
    // The provider answers a plain completion, or an SSE stream with one piece and [DONE],
    // depending on the request's stream flag.
    provider.respond_with([](const json& request) {
        if (!request.value("stream", false))
            return ScriptedProvider::completion("plain reply", 3, 2);
        json piece = {{"id", "c"},
                      {"object", "chat.completion.chunk"},
                      {"model", "gpt-x"},
                      {"choices", {{{"index", 0}, {"delta", {{"content", "streamed reply"}}}}}}};
        return ScriptedProvider::Reply{200, "data: " + piece.dump() + "\n\ndata: [DONE]\n\n"};
    });
    GatewayProcess gateway(dir.path(), {}, {{"ZENLARK_UPSTREAM_URL", provider.url()}});
    int port = gateway.port();

    struct Case {
        std::string name;
        bool sent_while_waiting; // the next requests arrive before the first reply
    };
    for (const auto& c : {Case{"sent together", false}, Case{"sent while the first waits", true}}) {
        RawConnection connection(port);
        // Sent in order: plain chat, streamed chat, plain chat, then the closing GET.
        std::string rest =
            chat_request(port, key, true) + chat_request(port, key, false) + closing_request(port);
        // The provider holds the first reply until it has received the request, so the rest is
        // sure to reach the Gateway while that reply is still pending.
        if (c.sent_while_waiting) {
            auto earlier = provider.requests().size();
            provider.hold();
            connection.send(chat_request(port, key, false));
            ASSERT_TRUE(provider.wait_for_requests(earlier + 1, 10s));
            connection.send(rest);
            provider.release();
        } else {
            connection.send(chat_request(port, key, false) + rest);
        }
        auto replies = connection.read_until_closed(10s);
        ASSERT_TRUE(replies) << c.name << ": the connection stayed open after Connection: close";
        // Positions 0 to 3 are the status lines of the first plain, streamed, second plain and
        // closing replies.
        auto statuses = positions(*replies, "HTTP/1.1 200 ");
        ASSERT_EQ(statuses.size(), 4u) << c.name << ":\n" << *replies;
        auto plain = positions(*replies, "plain reply");
        auto streamed = positions(*replies, "streamed reply");
        ASSERT_EQ(plain.size(), 2u) << c.name;
        ASSERT_EQ(streamed.size(), 1u) << c.name;
        // Each body must lie between its own status line and the next one, which proves the
        // replies come back in request order.
        EXPECT_LT(plain[0], statuses[1]) << c.name << ": replies out of order";
        EXPECT_GT(streamed[0], statuses[1]) << c.name;
        EXPECT_LT(streamed[0], statuses[2]) << c.name;
        EXPECT_GT(plain[1], statuses[2]) << c.name;
        EXPECT_NE(replies->find("Connection: close"), std::string::npos) << c.name;
    }
}
