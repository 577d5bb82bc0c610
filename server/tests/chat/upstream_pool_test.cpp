// Upstream connections kept alive between chat requests, over real HTTP: a
// provider that keeps connections open serves a run of requests on one
// connection, and one that closes a kept connection (between requests, or as
// the next request arrives) costs a new connection, never a failed request.
#include "support/test_support.hpp"

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace zenlark::fixture;
using json = nlohmann::json;
namespace net = boost::asio;
namespace bhttp = boost::beast::http;
using tcp = net::ip::tcp;

namespace {

// What the provider does with the n-th request (from 0) on the c-th
// connection (from 0).
enum class Act { Answer, AnswerThenClose, CloseUnanswered };
using Plan = std::function<Act(int connection, int request)>;

// An OpenAI-style provider that keeps connections alive unless its plan says
// otherwise; one thread per connection.
class KeepAliveProvider {
  public:
    explicit KeepAliveProvider(Plan plan) : m_plan(std::move(plan)) {
        m_acceptor.open(tcp::v4());
        m_acceptor.bind({net::ip::make_address("127.0.0.1"), 0});
        m_acceptor.listen();
        m_thread = std::thread([this] { accept_loop(); });
    }
    ~KeepAliveProvider() {
        m_stopping = true;
        // Wakes the blocking accept.
        tcp::socket poke(m_ioc);
        boost::system::error_code ignored;
        poke.connect(m_acceptor.local_endpoint(), ignored);
        m_thread.join();
        for (auto& connection : m_connections)
            connection.join();
    }
    std::string url() const {
        return "http://127.0.0.1:" + std::to_string(m_acceptor.local_endpoint().port()) + "/v1";
    }
    int connections() const { return m_accepted; }
    int requests() const { return m_requests; }

  private:
    void accept_loop() {
        for (;;) {
            tcp::socket socket(m_ioc);
            boost::system::error_code ec;
            m_acceptor.accept(socket, ec);
            if (m_stopping || ec)
                return;
            int index = m_accepted++;
            m_connections.emplace_back(
                [this, index, s = std::move(socket)]() mutable { serve(std::move(s), index); });
        }
    }
    void serve(tcp::socket socket, int connection) {
        boost::beast::flat_buffer buffer;
        for (int request = 0;; ++request) {
            bhttp::request<bhttp::string_body> in;
            boost::system::error_code ec;
            bhttp::read(socket, buffer, in, ec);
            if (ec)
                return;
            ++m_requests;
            auto act = m_plan(connection, request);
            if (act == Act::CloseUnanswered)
                return;
            bhttp::response<bhttp::string_body> out{bhttp::status::ok, 11};
            if (json::parse(in.body()).value("stream", false))
                answer_streamed(out);
            else
                answer(out);
            bhttp::write(socket, out, ec);
            // Closed without saying so: the Gateway learns of it only from the socket.
            if (ec || act == Act::AnswerThenClose)
                return;
        }
    }
    static void answer(bhttp::response<bhttp::string_body>& out) {
        out.set(bhttp::field::content_type, "application/json");
        out.body() = json{{"id", "c"},
                          {"object", "chat.completion"},
                          {"model", "gpt-x"},
                          {"choices",
                           {{{"index", 0},
                             {"message", {{"role", "assistant"}, {"content", "ok"}}},
                             {"finish_reason", "stop"}}}},
                          {"usage", {{"prompt_tokens", 1}, {"completion_tokens", 1}}}}
                         .dump();
        out.prepare_payload();
    }
    // Chunked, as providers stream: the body ends after the last event.
    static void answer_streamed(bhttp::response<bhttp::string_body>& out) {
        out.set(bhttp::field::content_type, "text/event-stream");
        out.chunked(true);
        json piece = {{"id", "c"},
                      {"object", "chat.completion.chunk"},
                      {"model", "gpt-x"},
                      {"choices", {{{"index", 0}, {"delta", {{"content", "ok"}}}}}}};
        out.body() = "data: " + piece.dump() + "\n\ndata: [DONE]\n\n";
    }

    Plan m_plan;
    net::io_context m_ioc;
    tcp::acceptor m_acceptor{m_ioc};
    std::thread m_thread;
    std::vector<std::thread> m_connections;
    std::atomic<bool> m_stopping = false;
    std::atomic<int> m_accepted = 0;
    std::atomic<int> m_requests = 0;
};

TEST(UpstreamPool, KeptConnectionsAreReusedAndOnesTheProviderClosedAreReplaced) {
    struct Case {
        std::string name;
        Plan plan;
        std::vector<int> statuses; // of requests sent one after another
        int connections, requests;
        bool stream = false;
        // One I/O thread unless said: connections are pooled per thread.
        std::string io_threads = "1";
    };
    const std::vector<Case> cases = {
        {"kept open", [](int, int) { return Act::Answer; }, {200, 200, 200}, 1, 3},
        {"kept open, streamed", [](int, int) { return Act::Answer; }, {200, 200, 200}, 1, 3, true},
        {"closed after each answer",
         [](int, int) { return Act::AnswerThenClose; },
         {200, 200, 200},
         3,
         3},
        // The second request arrives on the kept connection and is dropped
        // unanswered: sent again on a new connection, which answers.
        {"closed as the next request arrives",
         [](int connection, int request) {
             return connection == 0 && request == 1 ? Act::CloseUnanswered : Act::Answer;
         },
         {200, 200},
         2,
         3},
        // A new connection that drops the request is a failure, not retried.
        {"new connection dropped",
         [](int connection, int) { return connection == 0 ? Act::CloseUnanswered : Act::Answer; },
         {502, 200},
         2,
         2},
        // Client connections take the threads in turn, and a kept connection
        // serves only the thread that made it: one each.
        {"two threads",
         [](int, int) { return Act::Answer; },
         {200, 200, 200, 200},
         2,
         4,
         false,
         "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeepAliveProvider provider(c.plan);
        TempDir dir;
        auto key = GatewayProcess::create_key(dir.path());
        GatewayProcess gateway(dir.path(), {"--io-threads", c.io_threads},
                               {{"ZENLARK_UPSTREAM_URL", provider.url()}});
        auto headers = bearer(key);
        headers["Content-Type"] = "application/json";
        auto body = json{{"model", "gpt-x"},
                         {"stream", c.stream},
                         {"messages", {{{"role", "user"}, {"content", "hi"}}}}}
                        .dump();
        for (size_t i = 0; i < c.statuses.size(); ++i) {
            auto reply = gateway.request("POST", "/v1/chat/completions", headers, body);
            EXPECT_EQ(reply.status, c.statuses[i]) << "request " << i << ": " << reply.body;
            // Lets a close the provider made after answering reach the Gateway's socket.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_EQ(provider.connections(), c.connections);
        EXPECT_EQ(provider.requests(), c.requests);
    }
}

} // namespace
