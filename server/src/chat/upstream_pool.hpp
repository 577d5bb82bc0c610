#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/execution_context.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace zenlark::chat {

// A connection to a model provider, plain or TLS; exactly one is set.
struct UpstreamConnection {
    std::unique_ptr<boost::beast::tcp_stream> plain;
    std::unique_ptr<boost::beast::ssl_stream<boost::beast::tcp_stream>> secure;

    boost::beast::tcp_stream& lowest();
};

// Idle keep-alive connections to providers, by origin, one pool per I/O
// context (a connection belongs to the context it was made on, and the pool
// closes its connections when that context shuts down). Handshakes cost more
// than most replies do, so a connection whose reply was read to its end goes
// back here for the next request to the same origin. Bounded per origin and
// in all; a connection idle past the expiry, or one the provider has closed
// meanwhile, is never handed out. Thread-safe.
class UpstreamPool : public boost::asio::execution_context::service {
  public:
    using key_type = UpstreamPool;
    static inline boost::asio::execution_context::id id;

    explicit UpstreamPool(boost::asio::execution_context& context);
    // The pool of the context `executor` runs on.
    static UpstreamPool& of(const boost::asio::any_io_executor& executor);

    std::optional<UpstreamConnection> take(const std::string& origin);
    void put(const std::string& origin, UpstreamConnection connection);

  private:
    void shutdown() override;

    struct Idle {
        UpstreamConnection connection;
        std::chrono::steady_clock::time_point since;
    };
    void drop_oldest();

    std::mutex m_mutex;
    std::unordered_map<std::string, std::deque<Idle>> m_idle;
    size_t m_count = 0;
};

} // namespace zenlark::chat
