#include "support/scripted_provider.hpp"

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace zenlark::fixture {

namespace net = boost::asio;
namespace bhttp = boost::beast::http;
using json = nlohmann::json;

ScriptedProvider::ScriptedProvider() : m_acceptor(m_ioc, {net::ip::make_address("127.0.0.1"), 0}) {
    m_acceptor_thread = std::thread([this] { accept_loop(); });
}

// The joins cannot throw: both threads are started in the constructor and
// joined only here.
ScriptedProvider::~ScriptedProvider() { // NOLINT(bugprone-exception-escape)
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    // A blocking accept does not return when the acceptor is closed from
    // another thread: wake it with one last connection.
    net::io_context ioc;
    net::ip::tcp::socket waker(ioc);
    boost::system::error_code ignored;
    waker.connect(m_acceptor.local_endpoint(ignored), ignored);
    m_acceptor_thread.join();
    for (auto& connection : m_connections)
        connection.join();
}

std::string ScriptedProvider::url() const {
    return "http://127.0.0.1:" + std::to_string(m_acceptor.local_endpoint().port()) + "/v1";
}

void ScriptedProvider::script(Reply reply) {
    std::lock_guard lock(m_mutex);
    m_replies.push_back(std::move(reply));
}

void ScriptedProvider::respond_with(std::function<Reply(const json&)> responder) {
    std::lock_guard lock(m_mutex);
    m_responder = std::move(responder);
}

std::vector<json> ScriptedProvider::requests() {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void ScriptedProvider::hold() {
    std::lock_guard lock(m_mutex);
    m_held = true;
}

void ScriptedProvider::release() {
    {
        std::lock_guard lock(m_mutex);
        m_held = false;
    }
    m_changed.notify_all();
}

bool ScriptedProvider::wait_for_requests(size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_requests.size() >= count; });
}

bool ScriptedProvider::wait_until_idle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_in_flight == 0; });
}

size_t ScriptedProvider::most_in_flight() {
    std::lock_guard lock(m_mutex);
    return m_most_in_flight;
}

ScriptedProvider::Reply ScriptedProvider::completion(const std::string& text, int prompt_tokens,
                                                     int completion_tokens) {
    json body = {{"id", "chatcmpl-1"},
                 {"object", "chat.completion"},
                 {"created", 1},
                 {"model", "scripted"},
                 {"choices",
                  {{{"index", 0},
                    {"message", {{"role", "assistant"}, {"content", text}}},
                    {"finish_reason", "stop"}}}},
                 {"usage",
                  {{"prompt_tokens", prompt_tokens},
                   {"completion_tokens", completion_tokens},
                   {"total_tokens", prompt_tokens + completion_tokens}}}};
    return {200, body.dump()};
}

void ScriptedProvider::accept_loop() {
    for (;;) {
        boost::system::error_code ec;
        net::ip::tcp::socket socket(m_ioc);
        m_acceptor.accept(socket, ec);
        std::lock_guard lock(m_mutex);
        if (ec || m_stopping)
            return;
        m_connections.emplace_back(
            [this, socket = std::move(socket)]() mutable { serve(std::move(socket)); });
    }
}

void ScriptedProvider::serve(net::ip::tcp::socket socket) {
    boost::beast::flat_buffer buffer;
    bhttp::request<bhttp::string_body> request;
    boost::system::error_code ec;
    bhttp::read(socket, buffer, request, ec);
    if (ec)
        return;
    Reply reply{500, "no reply scripted"};
    {
        std::unique_lock lock(m_mutex);
        auto received = json::parse(request.body(), nullptr, false);
        m_requests.push_back(received);
        m_most_in_flight = std::max(m_most_in_flight, ++m_in_flight);
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_held || m_stopping; });
        if (!m_replies.empty()) {
            reply = m_replies.front();
            m_replies.erase(m_replies.begin());
        } else if (m_responder) {
            reply = m_responder(received);
        }
        --m_in_flight;
    }
    m_changed.notify_all();
    bhttp::response<bhttp::string_body> response{static_cast<bhttp::status>(reply.status), 11};
    response.set(bhttp::field::content_type, "application/json");
    response.body() = reply.body;
    response.keep_alive(false);
    response.prepare_payload();
    bhttp::write(socket, response, ec);
    socket.shutdown(net::ip::tcp::socket::shutdown_both, ec);
}

} // namespace zenlark::fixture
