#pragma once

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

// Idle keep-alive connections to providers, by origin. Handshakes cost more
// than most replies do, so a connection whose reply was read to its end goes
// back here for the next request to the same origin. Bounded per origin and
// in all; a connection idle past the expiry, or one the provider has closed
// meanwhile, is never handed out. Thread-safe.
class UpstreamPool {
  public:
    struct Limits {
        size_t per_origin = 32;
        size_t total = 256;
        std::chrono::steady_clock::duration idle_expiry = std::chrono::seconds(15);
    };

    UpstreamPool() = default;
    explicit UpstreamPool(Limits limits);

    std::optional<UpstreamConnection> take(const std::string& origin);
    void put(const std::string& origin, UpstreamConnection connection);

    // The pool every relay shares.
    static UpstreamPool& shared();

  private:
    struct Idle {
        UpstreamConnection connection;
        std::chrono::steady_clock::time_point since;
    };
    void drop_oldest();

    Limits m_limits;
    std::mutex m_mutex;
    std::unordered_map<std::string, std::deque<Idle>> m_idle;
    size_t m_count = 0;
};

} // namespace zenlark::chat
