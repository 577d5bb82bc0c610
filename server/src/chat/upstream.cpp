/*
 * An HTTP/1.1 client for provider calls over plain TCP or TLS that reuses connections through a
 * per-executor pool keyed by origin. send either takes a pooled connection or connects anew
 * (resolve, filter addresses by scope, connect, then TLS with SNI and host name checks), writes
 * the request and reads the reply header. The body then arrives through read_piece, read_all or
 * finish, each reading into a buffer_body parser. Impl holds the connection, parser, buffer and
 * the done and cancelled flags shared by these steps. keep_if_reusable returns a connection to the
 * pool only once a reply has been read to its end with nothing left over.
 */
#include "chat/upstream.hpp"

#include "chat/upstream_pool.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <chrono>
#include <limits>
#include <regex>
#include <vector>

namespace zenlark::chat {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using namespace std::chrono_literals;

namespace {
constexpr auto connect_timeout = 15s;
// Models may think for a long time before the first byte, and pause between pieces.
constexpr auto reply_timeout = 600s;
// What may follow the content of a reply before its body ends (a chunked
// body's last chunk), read so that the connection can serve another request.
constexpr auto drain_timeout = 2s;
// finish reads at most this many body bytes; any more and the connection is closed instead of
// pooled.
constexpr size_t drain_limit = 64 * 1024;

// Built once on first use and shared by every call; peers are verified against the system's
// default trust paths.
ssl::context& tls_context() {
    static ssl::context context = [] {
        ssl::context ctx(ssl::context::tls_client);
        ctx.set_default_verify_paths();
        ctx.set_verify_mode(ssl::verify_peer);
        return ctx;
    }();
    return context;
}
} // namespace

std::optional<UpstreamUrl> parse_upstream_url(const std::string& url) {
    static const std::regex pattern(R"(^(https?)://(\[[^\]]+\]|[^/:?#]+)(?::(\d+))?([^?#]*)$)",
                                    std::regex::icase);
    std::smatch match;
    if (!std::regex_match(url, match, pattern))
        return std::nullopt;
    UpstreamUrl out;
    // "https" is the only scheme the pattern accepts with 5 letters.
    out.tls = match[1].str().size() == 5;
    out.host = match[2].str();
    if (out.host.front() == '[')
        out.host = out.host.substr(1, out.host.size() - 2);
    out.port = match[3].matched ? match[3].str() : (out.tls ? "443" : "80");
    out.path = match[4].str();
    while (!out.path.empty() && out.path.back() == '/')
        out.path.pop_back();
    return out;
}

struct UpstreamCall::Impl {
    net::any_io_executor executor;
    AddressScope scope = AddressScope::Any;
    std::string origin;
    UpstreamConnection connection;
    bool reused = false; // the connection came from the pool
    beast::flat_buffer buffer;
    // Kept in an optional so expect_reply can build a fresh parser for each exchange.
    std::optional<bhttp::response_parser<bhttp::buffer_body>> parser;
    std::string error;
    bool cancelled = false;
    bool done = false;
    bool storage_full = false; // the last piece stopped short of body already read

    bool connected() const { return connection.plain || connection.secure; }
    beast::tcp_stream& lowest() { return connection.lowest(); }

    // The caller must be connected: if plain is unset, secure is dereferenced.
    template <class Operation> net::awaitable<beast::error_code> on_stream(Operation operation) {
        if (connection.plain)
            co_return co_await operation(*connection.plain);
        co_return co_await operation(*connection.secure);
    }

    // Reset before every exchange, so bytes and state left from a previous reply on a reused
    // connection cannot leak into the next one.
    void expect_reply() {
        buffer.clear();
        parser.emplace();
        // Beast 1.74 compares a declared Content-Length against an empty limit
        // as exceeding it, so "no limit" is the largest value, not boost::none.
        parser->body_limit(std::numeric_limits<std::uint64_t>::max());
    }

    net::awaitable<std::string> connect(const UpstreamUrl& url);
    bool peer_allowed();
    net::awaitable<beast::error_code> exchange(bhttp::request<bhttp::string_body>& request);
    void keep_if_reusable();
    beast::error_code take_buffered();
    net::awaitable<std::optional<std::string>>
    read_piece(std::chrono::steady_clock::duration timeout);
};

net::awaitable<std::string> UpstreamCall::Impl::connect(const UpstreamUrl& url) {
    beast::error_code ec;
    tcp::resolver resolver(executor);
    auto endpoints = co_await resolver.async_resolve(url.host, url.port,
                                                     net::redirect_error(net::use_awaitable, ec));
    if (ec)
        co_return "cannot resolve " + url.host + ": " + ec.message();
    // cancel() has no socket to close while resolving, so the flag is checked here instead.
    if (cancelled)
        co_return "cancelled";
    std::vector<tcp::endpoint> allowed;
    for (const auto& entry : endpoints)
        if (scope == AddressScope::Any || is_public_address(entry.endpoint().address()))
            allowed.push_back(entry.endpoint());
    // When filtering removes every address, the message quotes the first address that was
    // resolved.
    if (allowed.empty())
        co_return url.host + " is not a public address (" +
            endpoints.begin()->endpoint().address().to_string() +
            "), and this Gateway connects to public addresses only";
    connection = {};
    if (url.tls)
        connection.secure =
            std::make_unique<beast::ssl_stream<beast::tcp_stream>>(executor, tls_context());
    else
        connection.plain = std::make_unique<beast::tcp_stream>(executor);

    // The deadline also covers the TLS handshake below, since that runs on this same stream.
    lowest().expires_after(connect_timeout);
    co_await lowest().async_connect(allowed, net::redirect_error(net::use_awaitable, ec));
    if (ec)
        co_return "cannot connect to " + url.host + ":" + url.port + ": " + ec.message();
    lowest().socket().set_option(tcp::no_delay(true), ec);
    if (connection.secure) {
        // SNI lets a server that hosts many names present the right certificate; the verify
        // callback then checks that the certificate matches the host.
        if (!SSL_set_tlsext_host_name(connection.secure->native_handle(), url.host.c_str()))
            co_return "cannot set TLS server name";
        connection.secure->set_verify_callback(ssl::host_name_verification(url.host));
        co_await connection.secure->async_handshake(ssl::stream_base::client,
                                                    net::redirect_error(net::use_awaitable, ec));
        if (ec)
            co_return "TLS handshake with " + url.host + " failed: " + ec.message();
    }
    co_return std::string{};
}

net::awaitable<beast::error_code>
UpstreamCall::Impl::exchange(bhttp::request<bhttp::string_body>& request) {
    expect_reply();
    // One deadline covers writing the request and reading the reply header.
    lowest().expires_after(reply_timeout);
    co_return co_await on_stream([&](auto& stream) -> net::awaitable<beast::error_code> {
        beast::error_code ec;
        co_await bhttp::async_write(stream, request, net::redirect_error(net::use_awaitable, ec));
        if (ec)
            co_return ec;
        co_await bhttp::async_read_header(stream, buffer, *parser,
                                          net::redirect_error(net::use_awaitable, ec));
        co_return ec;
    });
}

// A pooled connection is checked against the scope by the address it is actually connected to.
bool UpstreamCall::Impl::peer_allowed() {
    if (scope == AddressScope::Any)
        return true;
    beast::error_code ec;
    auto peer = lowest().socket().remote_endpoint(ec);
    return !ec && is_public_address(peer.address());
}

// A reply read to its end on a connection both sides keep open leaves the
// connection ready for the next request to the same provider.
void UpstreamCall::Impl::keep_if_reusable() {
    if (!done)
        return;
    // Every condition must hold for the connection to be pooled: no error, not cancelled, still
    // connected, keep-alive on both sides and no unparsed bytes in the buffer. In every other case
    // the connection is dropped.
    if (error.empty() && !cancelled && connected() && parser->keep_alive() && buffer.size() == 0)
        UpstreamPool::of(executor).put(origin, std::move(connection));
    connection = {};
}

UpstreamCall::UpstreamCall(net::any_io_executor executor, AddressScope scope)
    : m_impl(std::make_unique<Impl>()) {
    m_impl->executor = std::move(executor);
    m_impl->scope = scope;
    // A parser exists from construction on, so status() and header() have something to read even
    // before send.
    m_impl->expect_reply();
}

UpstreamCall::~UpstreamCall() = default;

int UpstreamCall::status() const {
    return static_cast<int>(m_impl->parser->get().result_int());
}

std::string UpstreamCall::header(const std::string& name) const {
    const auto& fields = m_impl->parser->get();
    auto found = fields.find(name);
    return found == fields.end() ? std::string{} : std::string(found->value());
}

const std::string& UpstreamCall::error() const {
    return m_impl->error;
}

// Closing the socket makes any pending read or write finish with an error, which read_piece then
// reports as "cancelled".
void UpstreamCall::cancel() {
    m_impl->cancelled = true;
    beast::error_code ignored;
    if (m_impl->connected())
        m_impl->lowest().socket().close(ignored);
}

net::awaitable<std::string> UpstreamCall::send(const UpstreamUrl& url, const std::string& path,
                                               const http::Headers& headers, std::string body,
                                               UpstreamMethod method) {
    auto& impl = *m_impl;
    // The pool key includes scheme and port, so "http" and "https" to the same host never share a
    // connection.
    impl.origin = (url.tls ? "https://" : "http://") + url.host + ":" + url.port;
    auto verb = method == UpstreamMethod::Get ? bhttp::verb::get : bhttp::verb::post;
    bhttp::request<bhttp::string_body> request{verb, path, 11};
    request.set(bhttp::field::host, url.host);
    request.set(bhttp::field::user_agent, "zenlark-gateway");
    // Caller headers are set after Host and User-Agent, so a caller may override both.
    for (const auto& [name, value] : headers)
        request.set(name, value);
    if (method == UpstreamMethod::Post) {
        request.body() = std::move(body);
        // prepare_payload sets Content-Length from the body.
        request.prepare_payload();
    }

    auto pooled = UpstreamPool::of(impl.executor).take(impl.origin);
    // Two cases loop back. A pooled connection whose peer fails the scope check is dropped, and
    // since pooled is then empty the next pass connects anew. A reused connection that fails
    // before any reply byte arrives is retried once on a new connection; reused is false on that
    // pass, so a second failure returns.
    for (;;) {
        impl.reused = pooled.has_value();
        if (pooled) {
            impl.connection = std::move(*pooled);
            pooled.reset();
            if (!impl.peer_allowed()) {
                impl.connection = {};
                continue;
            }
        } else if (auto failure = co_await impl.connect(url); !failure.empty()) {
            co_return failure;
        }
        auto ec = co_await impl.exchange(request);
        if (!ec)
            break;
        if (impl.cancelled)
            co_return "cancelled";
        // The provider closed a kept connection as this request went out and
        // answered nothing: once more, on a new connection.
        if (!impl.reused || impl.parser->got_some())
            co_return "request to " + url.host + " failed: " + ec.message();
    }
    // A reply with no body can be complete with its header, and is then pooled at once.
    impl.done = impl.parser->is_done();
    impl.keep_if_reusable();
    co_return std::string{};
}

// Every chunk already read comes out in the same piece: providers send each
// event as a chunk of its own, and a piece each would cost the client a write
// each. Parsed here without reading, since the parser's own read waits for a
// whole next chunk header, and that may not have been sent yet.
beast::error_code UpstreamCall::Impl::take_buffered() {
    // Bytes already buffered are parsed into storage without waiting on the socket. need_more only
    // means the buffer ran out partway through a chunk header or body, which is not an error. A
    // pass that used nothing stops the loop instead of spinning.
    beast::error_code ec;
    while (buffer.size() > 0 && !parser->is_done()) {
        auto used = parser->put(buffer.data(), ec);
        buffer.consume(used);
        if (ec == bhttp::error::need_more)
            return {};
        if (ec || used == 0)
            return ec;
    }
    return ec;
}

net::awaitable<std::optional<std::string>>
UpstreamCall::Impl::read_piece(std::chrono::steady_clock::duration timeout) {
    if (done || cancelled)
        co_return std::nullopt;
    // The body pointers are reset on each pass because the parser advances them as it fills
    // storage.
    char storage[16384];
    for (;;) {
        parser->get().body().data = storage;
        parser->get().body().size = sizeof storage;
        lowest().expires_after(timeout);
        auto ec = co_await on_stream([&](auto& stream) -> net::awaitable<beast::error_code> {
            beast::error_code read_ec;
            co_await bhttp::async_read_some(stream, buffer, *parser,
                                            net::redirect_error(net::use_awaitable, read_ec));
            co_return read_ec;
        });
        if (!ec)
            ec = take_buffered();
        // need_buffer means storage filled while body data remained. It is treated as success, and
        // the storage_full flag lets input_ready report that more data can be read at once.
        storage_full = ec == bhttp::error::need_buffer;
        if (storage_full)
            ec = {};
        if (ec) {
            error = cancelled ? "cancelled" : ec.message();
            done = true;
            co_return std::nullopt;
        }
        // The parser shrinks body().size as it writes, so the difference is the bytes received.
        size_t got = sizeof storage - parser->get().body().size;
        done = parser->is_done();
        if (done)
            keep_if_reusable();
        if (got > 0)
            co_return std::string(storage, got);
        // When a pass yields no body bytes (for example only a chunk header) and the reply is not
        // done, the loop reads again.
        if (done)
            co_return std::nullopt;
    }
}

net::awaitable<std::optional<std::string>> UpstreamCall::read_piece() {
    co_return co_await m_impl->read_piece(reply_timeout);
}

// The tail is read with a short timeout so that reaching the end pools the connection. If more
// than drain_limit bytes follow, the call is cancelled and the connection is not reused.
net::awaitable<void> UpstreamCall::finish() {
    size_t left = drain_limit;
    while (auto piece = co_await m_impl->read_piece(drain_timeout)) {
        if (piece->size() > left) {
            cancel();
            co_return;
        }
        left -= piece->size();
    }
}

// Reports whether read_piece can return without waiting: storage filled last time, bytes waiting
// on the socket, or decrypted TLS bytes held by the SSL object.
bool UpstreamCall::input_ready() {
    auto& impl = *m_impl;
    if (impl.done || impl.cancelled || !impl.connected())
        return false;
    if (impl.storage_full)
        return true;
    beast::error_code ec;
    if (impl.lowest().socket().available(ec) > 0 && !ec)
        return true;
    return impl.connection.secure && SSL_pending(impl.connection.secure->native_handle()) > 0;
}

// Over the limit, the result is nullopt with error "reply too large"; for example, with a limit of
// 1000, pieces of 600 and 600 reach 1200 and stop. A read failure also gives nullopt, because
// read_piece has already set error.
net::awaitable<std::optional<std::string>> UpstreamCall::read_all(size_t limit) {
    std::string body;
    while (auto piece = co_await read_piece()) {
        body += *piece;
        if (body.size() > limit) {
            m_impl->error = "reply too large";
            co_return std::nullopt;
        }
    }
    if (!m_impl->error.empty())
        co_return std::nullopt;
    co_return body;
}

} // namespace zenlark::chat
