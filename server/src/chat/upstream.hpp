#pragma once

#include "chat/address_scope.hpp"
#include "http/message.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string>

namespace zenlark::chat {

struct UpstreamUrl {
    bool tls = false;
    std::string host;
    std::string port;
    std::string path; // without a trailing '/'
};

std::optional<UpstreamUrl> parse_upstream_url(const std::string& url);

enum class UpstreamMethod { Post, Get };

// One HTTP/1.1 request to a model provider over http or https (certificate
// and host name verified), with the reply body readable piece by piece.
// Lives on the session's executor; cancel() may be called from it at any time.
class UpstreamCall {
  public:
    explicit UpstreamCall(boost::asio::any_io_executor executor,
                          AddressScope scope = AddressScope::Any);
    ~UpstreamCall();

    // Connects, sends, and reads the reply's status and headers. Returns an
    // error text, empty on success. Under AddressScope::PublicOnly only the
    // resolved addresses that are public are tried (and a kept connection is
    // used only when its peer is one), so a name cannot be pointed elsewhere
    // between the check and the connection.
    boost::asio::awaitable<std::string> send(const UpstreamUrl& url, const std::string& path,
                                             const http::Headers& headers, std::string body,
                                             UpstreamMethod method = UpstreamMethod::Post);
    int status() const;
    // A header of the reply; empty when absent.
    std::string header(const std::string& name) const;
    // The next piece of the body; nullopt at the end or on failure (see error()).
    boost::asio::awaitable<std::optional<std::string>> read_piece();
    // Whether the provider has already sent more of the body: the next
    // read_piece() then needs no wait for it (bar the rest of a chunk or TLS
    // record the provider split, which follows at once).
    bool input_ready();
    // The whole (rest of the) body, up to `limit` bytes.
    boost::asio::awaitable<std::optional<std::string>> read_all(size_t limit);
    // Reads and drops the rest of a reply whose content is complete (an
    // event stream after its last event), briefly and bounded, so that the
    // connection can go back to the pool; otherwise it is closed.
    boost::asio::awaitable<void> finish();
    const std::string& error() const;
    // Abandons the request: closes the connection so the provider stops work.
    void cancel();

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace zenlark::chat
