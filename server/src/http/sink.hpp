#pragma once

#include "http/message.hpp"

#include <boost/asio/awaitable.hpp>
#include <functional>
#include <string_view>

namespace zenlark::http {

// Where a long-running handler (the chat relay) writes its reply. The session
// implements it over the client socket; tests can implement it in memory.
class ResponseSink {
  public:
    virtual ~ResponseSink() = default;

    // A complete reply. Returns false when the client is gone.
    virtual boost::asio::awaitable<bool> send(Response response) = 0;
    // Starts a chunked reply (Server-Sent Events). Headers go out at once.
    virtual boost::asio::awaitable<bool> start_stream(int status, std::string content_type) = 0;
    virtual boost::asio::awaitable<bool> write_chunk(std::string_view data) = 0;
    virtual boost::asio::awaitable<void> finish_stream() = 0;
    // From now on, watches the connection and calls `callback` (once) if the
    // client goes away before the reply is complete, so the relay can abandon
    // its upstream request. A watched connection closes after its reply.
    // An empty callback stops the notification.
    virtual void on_disconnect(std::function<void()> callback) = 0;
    virtual bool client_gone() const = 0;
};

// Watches the connection for as long as it lives and stops the notification
// on every way out of the scope, an exception included, so the callback never
// runs after what it refers to is gone.
class DisconnectWatch {
  public:
    DisconnectWatch(ResponseSink& sink, std::function<void()> callback) : m_sink(sink) {
        m_sink.on_disconnect(std::move(callback));
    }
    ~DisconnectWatch() { m_sink.on_disconnect({}); }
    DisconnectWatch(const DisconnectWatch&) = delete;
    DisconnectWatch& operator=(const DisconnectWatch&) = delete;

  private:
    ResponseSink& m_sink;
};

} // namespace zenlark::http
