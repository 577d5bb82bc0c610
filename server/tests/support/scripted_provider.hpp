#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace zenlark::fixture {

// A scripted OpenAI-compatible provider: answers every chat completion with
// the next scripted reply and keeps the request bodies it received. Each
// connection is served on its own thread, and replies can be held back to
// stand for a slow model.
class ScriptedProvider {
  public:
    struct Reply {
        int status;
        std::string body;
    };

    ScriptedProvider();
    ~ScriptedProvider(); // NOLINT(bugprone-exception-escape): joins only started threads
    ScriptedProvider(const ScriptedProvider&) = delete;
    ScriptedProvider& operator=(const ScriptedProvider&) = delete;

    std::string url() const;
    void script(Reply reply);
    // Answers requests when no scripted reply is left (instead of a 500).
    void respond_with(std::function<Reply(const nlohmann::json& request)> responder);
    std::vector<nlohmann::json> requests();

    // While held, requests are received and recorded but not answered.
    void hold();
    void release();
    // Waits until `count` requests have arrived in all; false on time-out.
    bool wait_for_requests(size_t count, std::chrono::milliseconds timeout);
    // Waits until no request is being answered; false on time-out.
    bool wait_until_idle(std::chrono::milliseconds timeout);
    // The most requests that were being answered at the same moment.
    size_t most_in_flight();

    static Reply completion(const std::string& text, int prompt_tokens, int completion_tokens);

  private:
    void accept_loop();
    void serve(boost::asio::ip::tcp::socket socket);

    boost::asio::io_context m_ioc;
    boost::asio::ip::tcp::acceptor m_acceptor;
    std::thread m_acceptor_thread;
    std::vector<std::thread> m_connections;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopping = false;
    bool m_held = false;
    size_t m_in_flight = 0;
    size_t m_most_in_flight = 0;
    std::vector<Reply> m_replies;
    std::function<Reply(const nlohmann::json&)> m_responder;
    std::vector<nlohmann::json> m_requests;
};

} // namespace zenlark::fixture
