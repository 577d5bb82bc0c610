// A streamed reply reaches the client in as few writes as the provider's
// timing allows, over real HTTP: events the provider sent together go out in
// one chunk, and an event with nothing behind it goes out at once rather than
// waiting for the next.
#include "support/test_support.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <condition_variable>
#include <cstdio>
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

std::string event(const std::string& text) {
    json chunk = {{"id", "c"},
                  {"object", "chat.completion.chunk"},
                  {"model", "gpt-x"},
                  {"choices", {{{"index", 0}, {"delta", {{"content", text}}}}}}};
    return "data: " + chunk.dump() + "\n\n";
}

// One HTTP chunk of the provider's chunked body.
std::string chunk(const std::string& data) {
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    return size + data + "\r\n";
}

const std::string stream_head = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n"
                                "Transfer-Encoding: chunked\r\n\r\n";

// Answers one chat request on a thread of its own with the bytes `answer`
// writes, each write as the provider makes it.
class StreamingProvider {
  public:
    using Answer = std::function<void(tcp::socket&)>;
    explicit StreamingProvider(Answer answer) : m_answer(std::move(answer)) {
        m_acceptor.open(tcp::v4());
        m_acceptor.bind({net::ip::make_address("127.0.0.1"), 0});
        m_acceptor.listen();
        m_thread = std::thread([this] {
            tcp::socket socket(m_ioc);
            boost::system::error_code ec;
            m_acceptor.accept(socket, ec);
            if (ec)
                return;
            boost::beast::flat_buffer buffer;
            bhttp::request<bhttp::string_body> request;
            bhttp::read(socket, buffer, request, ec);
            if (!ec)
                m_answer(socket);
            socket.shutdown(tcp::socket::shutdown_send, ec);
            char drain[256];
            while (!ec)
                socket.read_some(net::buffer(drain), ec);
        });
    }
    ~StreamingProvider() {
        // Wakes an accept still waiting when the Gateway never called.
        tcp::socket poke(m_ioc);
        boost::system::error_code ignored;
        poke.connect(m_acceptor.local_endpoint(), ignored);
        poke.close(ignored);
        m_thread.join();
    }
    std::string url() const {
        return "http://127.0.0.1:" + std::to_string(m_acceptor.local_endpoint().port()) + "/v1";
    }

  private:
    Answer m_answer;
    net::io_context m_ioc;
    tcp::acceptor m_acceptor{m_ioc};
    std::thread m_thread;
};

// A streamed chat request through the Gateway, read as it arrives: `seen` is
// called with the body so far after every read, and the count of the
// reply's chunks comes back with the whole body.
std::pair<std::string, int> stream_through(int port, const std::string& key,
                                           const std::function<void(const std::string&)>& seen) {
    net::io_context ioc;
    tcp::socket socket(ioc);
    socket.connect({net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
    bhttp::request<bhttp::string_body> request{bhttp::verb::post, "/v1/chat/completions", 11};
    request.set(bhttp::field::host, "127.0.0.1:" + std::to_string(port));
    request.set(bhttp::field::authorization, "Bearer " + key);
    request.set(bhttp::field::content_type, "application/json");
    request.body() = json{{"model", "gpt-x"},
                          {"stream", true},
                          {"messages", {{{"role", "user"}, {"content", "hi"}}}}}
                         .dump();
    request.prepare_payload();
    bhttp::write(socket, request);

    boost::beast::flat_buffer buffer;
    bhttp::response_parser<bhttp::string_body> parser;
    int chunks = 0;
    // Beast keeps a reference to the callback.
    auto count_chunk = [&](std::uint64_t size, boost::beast::string_view,
                           boost::system::error_code&) {
        if (size > 0)
            ++chunks;
    };
    parser.on_chunk_header(count_chunk);
    boost::system::error_code ec;
    while (!parser.is_done() && !ec) {
        bhttp::read_some(socket, buffer, parser, ec);
        seen(parser.get().body());
    }
    return {parser.get().body(), chunks};
}

TEST(StreamCoalescing, EventsSentTogetherShareAWriteAndALoneEventIsNotHeld) {
    TempDir dir;
    auto key = GatewayProcess::create_key(dir.path());

    // Twenty events in one write: all are at the Gateway when it reads the first.
    std::string burst;
    for (int i = 0; i < 20; ++i)
        burst += chunk(event("p" + std::to_string(i) + " "));
    burst += chunk("data: [DONE]\n\n") + "0\r\n\r\n";
    {
        StreamingProvider provider(
            [&](tcp::socket& socket) { net::write(socket, net::buffer(stream_head + burst)); });
        GatewayProcess gateway(dir.path(), {}, {{"ZENLARK_UPSTREAM_URL", provider.url()}});
        auto [body, chunks] = stream_through(gateway.port(), key, [](const std::string&) {});
        EXPECT_NE(body.find("p0 "), std::string::npos);
        EXPECT_NE(body.find("p19 "), std::string::npos);
        EXPECT_NE(body.find("[DONE]"), std::string::npos);
        // Twenty-one without coalescing; a few if the provider's write was cut.
        EXPECT_LE(chunks, 3) << body;
    }

    // The first event is alone until the client has it: waiting for company
    // would hold it until the provider gives up.
    std::mutex mutex;
    std::condition_variable changed;
    bool first_seen = false;
    bool first_arrived_alone = false;
    {
        StreamingProvider provider([&](tcp::socket& socket) {
            net::write(socket, net::buffer(stream_head + chunk(event("first "))));
            {
                std::unique_lock lock(mutex);
                first_arrived_alone =
                    changed.wait_for(lock, std::chrono::seconds(5), [&] { return first_seen; });
            }
            net::write(socket, net::buffer(chunk(event("second ")) + chunk("data: [DONE]\n\n") +
                                           "0\r\n\r\n"));
        });
        GatewayProcess gateway(dir.path(), {}, {{"ZENLARK_UPSTREAM_URL", provider.url()}});
        auto [body, chunks] = stream_through(gateway.port(), key, [&](const std::string& so_far) {
            if (so_far.find("first ") == std::string::npos)
                return;
            std::lock_guard lock(mutex);
            first_seen = true;
            changed.notify_all();
        });
        EXPECT_TRUE(first_arrived_alone);
        EXPECT_NE(body.find("second "), std::string::npos);
        EXPECT_EQ(chunks, 2) << body;
    }
}

} // namespace
