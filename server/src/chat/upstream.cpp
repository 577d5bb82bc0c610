#include "chat/upstream.hpp"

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
    std::unique_ptr<beast::tcp_stream> plain;
    std::unique_ptr<beast::ssl_stream<beast::tcp_stream>> secure;
    beast::flat_buffer buffer;
    bhttp::response_parser<bhttp::buffer_body> parser;
    std::string error;
    bool cancelled = false;
    bool done = false;

    beast::tcp_stream& lowest() { return plain ? *plain : beast::get_lowest_layer(*secure); }

    template <class Operation> net::awaitable<beast::error_code> on_stream(Operation operation) {
        if (plain)
            co_return co_await operation(*plain);
        co_return co_await operation(*secure);
    }
};

UpstreamCall::UpstreamCall(net::any_io_executor executor) : m_impl(std::make_unique<Impl>()) {
    m_impl->executor = std::move(executor);
    // Beast 1.74 compares a declared Content-Length against an empty limit as
    // exceeding it, so "no limit" is the largest value rather than boost::none.
    m_impl->parser.body_limit(std::numeric_limits<std::uint64_t>::max());
}

UpstreamCall::~UpstreamCall() = default;

int UpstreamCall::status() const {
    return static_cast<int>(m_impl->parser.get().result_int());
}

const std::string& UpstreamCall::error() const {
    return m_impl->error;
}

void UpstreamCall::cancel() {
    m_impl->cancelled = true;
    beast::error_code ignored;
    if (m_impl->plain || m_impl->secure)
        m_impl->lowest().socket().close(ignored);
}

net::awaitable<std::string> UpstreamCall::send(const UpstreamUrl& url, const std::string& path,
                                               const http::Headers& headers, std::string body) {
    auto& impl = *m_impl;
    beast::error_code ec;
    tcp::resolver resolver(impl.executor);
    auto endpoints = co_await resolver.async_resolve(url.host, url.port,
                                                     net::redirect_error(net::use_awaitable, ec));
    if (ec)
        co_return "cannot resolve " + url.host + ": " + ec.message();
    if (impl.cancelled)
        co_return "cancelled";
    if (url.tls)
        impl.secure =
            std::make_unique<beast::ssl_stream<beast::tcp_stream>>(impl.executor, tls_context());
    else
        impl.plain = std::make_unique<beast::tcp_stream>(impl.executor);

    impl.lowest().expires_after(connect_timeout);
    co_await impl.lowest().async_connect(endpoints, net::redirect_error(net::use_awaitable, ec));
    if (ec)
        co_return "cannot connect to " + url.host + ":" + url.port + ": " + ec.message();
    impl.lowest().socket().set_option(tcp::no_delay(true), ec);
    if (impl.secure) {
        if (!SSL_set_tlsext_host_name(impl.secure->native_handle(), url.host.c_str()))
            co_return "cannot set TLS server name";
        impl.secure->set_verify_callback(ssl::host_name_verification(url.host));
        co_await impl.secure->async_handshake(ssl::stream_base::client,
                                              net::redirect_error(net::use_awaitable, ec));
        if (ec)
            co_return "TLS handshake with " + url.host + " failed: " + ec.message();
    }

    bhttp::request<bhttp::string_body> request{bhttp::verb::post, path, 11};
    request.set(bhttp::field::host, url.host);
    request.set(bhttp::field::user_agent, "zenlark-gateway");
    for (const auto& [name, value] : headers)
        request.set(name, value);
    request.body() = std::move(body);
    request.prepare_payload();

    impl.lowest().expires_after(reply_timeout);
    ec = co_await impl.on_stream([&](auto& stream) -> net::awaitable<beast::error_code> {
        beast::error_code write_ec;
        co_await bhttp::async_write(stream, request,
                                    net::redirect_error(net::use_awaitable, write_ec));
        if (write_ec)
            co_return write_ec;
        co_await bhttp::async_read_header(stream, impl.buffer, impl.parser,
                                          net::redirect_error(net::use_awaitable, write_ec));
        co_return write_ec;
    });
    if (ec)
        co_return impl.cancelled ? "cancelled"
                                 : "request to " + url.host + " failed: " + ec.message();
    impl.done = impl.parser.is_done();
    co_return std::string{};
}

net::awaitable<std::optional<std::string>> UpstreamCall::read_piece() {
    auto& impl = *m_impl;
    if (impl.done || impl.cancelled)
        co_return std::nullopt;
    char storage[16384];
    for (;;) {
        impl.parser.get().body().data = storage;
        impl.parser.get().body().size = sizeof storage;
        impl.lowest().expires_after(reply_timeout);
        auto ec = co_await impl.on_stream([&](auto& stream) -> net::awaitable<beast::error_code> {
            beast::error_code read_ec;
            co_await bhttp::async_read_some(stream, impl.buffer, impl.parser,
                                            net::redirect_error(net::use_awaitable, read_ec));
            co_return read_ec;
        });
        if (ec == bhttp::error::need_buffer)
            ec = {};
        if (ec) {
            impl.error = impl.cancelled ? "cancelled" : ec.message();
            impl.done = true;
            co_return std::nullopt;
        }
        size_t got = sizeof storage - impl.parser.get().body().size;
        impl.done = impl.parser.is_done();
        if (got > 0)
            co_return std::string(storage, got);
        if (impl.done)
            co_return std::nullopt;
    }
}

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
