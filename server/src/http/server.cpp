#include "http/server.hpp"

#include "http/connection_limits.hpp"
#include "http/cors.hpp"
#include "http/io_contexts.hpp"
#include "http/pending_reply.hpp"
#include "http/sink.hpp"
#include "http/static_files.hpp"
#include "http/trusted_hosts.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdio>
#include <iostream>

namespace zenlark::http {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using tcp = net::ip::tcp;
using namespace std::chrono_literals;

namespace {

constexpr auto idle_timeout = 60s;        // waiting for the next request on a kept-alive connection
constexpr auto crowded_idle_timeout = 2s; // the same when most connections are taken
constexpr auto read_timeout = 30s;        // from the first header byte to the end of the body
constexpr auto write_timeout = 30s;
// What the disconnect watch keeps of a request the client sends before its
// reply: more waits in the socket until the session reads it.
constexpr size_t early_input_limit = 64 * 1024;

// What the parser refused in a request's framing: both Content-Length and
// Transfer-Encoding, two different lengths, a broken chunk. Such a request is
// answered before the connection closes, so a proxy in front learns it was
// refused instead of guessing where it ended (request smuggling).
bool malformed(const beast::error_code& ec) {
    return ec.category() == bhttp::make_error_code(bhttp::error::bad_method).category() &&
           ec != bhttp::error::end_of_stream && ec != bhttp::error::partial_message;
}

bhttp::response<bhttp::string_body> to_beast(const Response& response, unsigned version,
                                             bool keep_alive) {
    bhttp::response<bhttp::string_body> out{static_cast<bhttp::status>(response.status), version};
    out.set(bhttp::field::server, "zenlark-gateway");
    if (!response.content_type.empty())
        out.set(bhttp::field::content_type, response.content_type);
    for (const auto& [name, value] : response.headers)
        out.set(name, value);
    out.body() = response.body;
    out.keep_alive(keep_alive);
    out.prepare_payload();
    return out;
}

Request from_beast(const bhttp::request<bhttp::string_body>& in, const tcp::endpoint& remote) {
    Request request;
    request.method = std::string(in.method_string());
    std::string_view target = in.target();
    auto question = target.find('?');
    request.path = percent_decode(target.substr(0, question));
    if (question != std::string_view::npos) {
        for (auto& [key, value] : parse_form(target.substr(question + 1)))
            request.query[key] = value;
    }
    for (const auto& field : in)
        request.headers[std::string(field.name_string())] = std::string(field.value());
    request.body = in.body();
    request.remote_address = remote.address().to_string();
    request.remote_is_loopback = remote.address().is_loopback();
    return request;
}

// Writes one access log line. Only method, path (without the query, which may
// hold a token), status and timing: never headers or bodies.
void log_access(const Request& request, int status, std::chrono::steady_clock::time_point start) {
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
    std::fprintf(stderr, "access %s %s %s %d %.1fms\n", request.remote_address.c_str(),
                 request.method.c_str(), request.path.c_str(), status,
                 static_cast<double>(micros) / 1000.0);
}

// The client side of one connection for the chat relay. Shares ownership of
// the stream so a pending disconnect watch never outlives it. The connection
// stays open after the reply unless the client left or a write failed: what
// the watch read meanwhile is the client's next request, handed back to the
// session.
class SessionSink final : public ResponseSink {
  public:
    SessionSink(std::shared_ptr<beast::tcp_stream> stream, const Request& request,
                const CorsPolicy& cors, unsigned version, bool keep_alive)
        : m_stream(std::move(stream)), m_request(request), m_cors(cors), m_version(version),
          m_keep_alive(keep_alive), m_state(std::make_shared<State>(m_stream->get_executor())) {}

    net::awaitable<bool> send(Response response) override {
        m_status = response.status;
        if (m_state->gone)
            co_return false;
        m_cors.decorate(m_request, response);
        auto out = to_beast(response, m_version, m_keep_alive);
        beast::error_code ec;
        m_stream->expires_after(write_timeout);
        co_await bhttp::async_write(*m_stream, out, net::redirect_error(net::use_awaitable, ec));
        m_broken = m_broken || ec;
        co_await stop_watching();
        co_return !ec;
    }

    net::awaitable<bool> start_stream(int status, std::string content_type) override {
        m_status = status;
        Response head;
        head.status = status;
        head.content_type = std::move(content_type);
        head.headers["Cache-Control"] = "no-cache";
        head.headers["X-Accel-Buffering"] = "no";
        m_cors.decorate(m_request, head);
        bhttp::response<bhttp::empty_body> out{static_cast<bhttp::status>(status), m_version};
        out.set(bhttp::field::server, "zenlark-gateway");
        out.set(bhttp::field::content_type, head.content_type);
        for (const auto& [name, value] : head.headers)
            out.set(name, value);
        out.chunked(true);
        out.keep_alive(m_keep_alive);
        bhttp::response_serializer<bhttp::empty_body> serializer{out};
        beast::error_code ec;
        m_stream->expires_after(write_timeout);
        co_await bhttp::async_write_header(*m_stream, serializer,
                                           net::redirect_error(net::use_awaitable, ec));
        if (ec) {
            m_broken = true;
            co_return false;
        }
        m_stream->expires_never();
        start_watching();
        co_return true;
    }

    net::awaitable<bool> write_chunk(std::string_view data) override {
        if (m_state->gone)
            co_return false;
        beast::error_code ec;
        co_await net::async_write(*m_stream, bhttp::make_chunk(net::buffer(data)),
                                  net::redirect_error(net::use_awaitable, ec));
        if (ec)
            disconnected(*m_state);
        co_return !ec;
    }

    net::awaitable<void> finish_stream() override {
        m_state->finished = true;
        if (!m_state->gone) {
            beast::error_code ec;
            co_await net::async_write(*m_stream, bhttp::make_chunk_last(),
                                      net::redirect_error(net::use_awaitable, ec));
            m_broken = m_broken || ec;
        }
        co_await stop_watching();
    }

    void on_disconnect(std::function<void()> callback) override {
        m_state->callback = std::move(callback);
        if (!m_state->callback)
            return;
        start_watching();
        if (m_state->gone)
            m_state->callback();
    }

    bool client_gone() const override { return m_state->gone; }
    bool connection_ends() const { return m_state->gone || m_broken; }
    int status() const { return m_status; }

    // Ends the watch and waits until its read has returned, so the session's
    // next read is the only one on the socket.
    net::awaitable<void> stop_watching() {
        m_state->finished = true;
        if (!m_state->watching)
            co_return;
        beast::error_code ignored;
        m_stream->socket().cancel(ignored);
        co_await m_state->watch_ended.async_wait(net::redirect_error(net::use_awaitable, ignored));
    }

    // What the client sent while its reply was being made.
    const std::string& early_input() const { return m_state->early_input; }

  private:
    struct State {
        explicit State(const net::any_io_executor& executor)
            : watch_ended(executor, std::chrono::steady_clock::time_point::max()) {}
        bool gone = false;
        bool finished = false;
        bool watching = false;
        std::string early_input;
        net::steady_timer watch_ended; // cancelled when the watch returns
        std::function<void()> callback;
    };

    void start_watching() {
        if (m_state->watching || m_state->finished)
            return;
        m_state->watching = true;
        net::co_spawn(m_stream->get_executor(), watch(m_stream, m_state), net::detached);
    }

    static void disconnected(State& state) {
        if (state.gone || state.finished)
            return;
        state.gone = true;
        if (state.callback)
            state.callback();
    }

    // A client that closes its connection mid-reply shows up as a finished
    // read. Anything it sends meanwhile is kept for the session.
    static net::awaitable<void> watch(std::shared_ptr<beast::tcp_stream> stream,
                                      std::shared_ptr<State> state) {
        char scratch[4096];
        while (!state->finished && state->early_input.size() < early_input_limit) {
            beast::error_code ec;
            auto read = co_await stream->socket().async_read_some(
                net::buffer(scratch), net::redirect_error(net::use_awaitable, ec));
            state->early_input.append(scratch, read);
            if (ec) {
                if (ec != net::error::operation_aborted)
                    disconnected(*state);
                break;
            }
        }
        state->watching = false;
        state->watch_ended.cancel();
    }

    std::shared_ptr<beast::tcp_stream> m_stream;
    const Request& m_request;
    const CorsPolicy& m_cors;
    unsigned m_version;
    bool m_keep_alive;
    std::shared_ptr<State> m_state;
    bool m_broken = false; // a write failed: the connection cannot carry another reply
    int m_status = 0;
};

} // namespace

struct Server::Impl {
    ServeOptions options;
    const Settings& settings;
    store::Store& store;
    runner::RunQueue& runs;
    api::Router router = api::make_router();
    api::ServerInfo info;
    std::unique_ptr<CorsPolicy> cors;
    std::optional<TrustedHosts> trusted_hosts; // set when listening on loopback
    ConnectionLimits limits{connections_that_fit(settings.max_connections),
                            settings.max_connections_per_client};
    IoContexts contexts;
    net::thread_pool pool{4};

    Impl(ServeOptions opts, const Settings& s, store::Store& st, runner::RunQueue& r)
        : options(std::move(opts)), settings(s), store(st), runs(r), contexts(options.io_threads) {}

    api::Context context() { return api::Context{store, settings, info, runs, std::nullopt}; }

    // Plain and deferred handlers block on SQLite and the file system: run
    // them on the pool. A deferred one returns at once with a pending reply.
    net::awaitable<api::Reply> handle(Request& request, const api::Router::Match& match) {
        co_return co_await net::co_spawn(
            pool,
            [&]() -> net::awaitable<api::Reply> {
                if (match.route) {
                    auto ctx = context();
                    co_return api::Router::run(*match.route, request, ctx);
                }
                if (options.ui_dir && (request.method == "GET" || request.method == "HEAD") &&
                    !match.path_known)
                    co_return serve_static(*options.ui_dir, request);
                co_return api::Router::unmatched(match);
            },
            net::use_awaitable);
    }

    net::awaitable<void> run_stream(const api::Route& route, Request& request, ResponseSink& sink) {
        auto ctx = context();
        // A public route admits without the store: the hop to the pool would
        // only add two thread wake-ups to every chat request.
        std::optional<Response> refusal;
        if (route.access != api::Access::Public)
            refusal = co_await net::co_spawn(
                pool,
                [&]() -> net::awaitable<std::optional<Response>> {
                    co_return api::Router::admit(route, request, ctx);
                },
                net::use_awaitable);
        if (refusal) {
            co_await sink.send(std::move(*refusal));
            co_return;
        }
        co_await std::get<api::StreamHandler>(route.handler)(request, sink, ctx,
                                                             pool.get_executor());
    }

    static net::awaitable<void> await_reply(std::shared_ptr<PendingReply> pending,
                                            ResponseSink& sink) {
        // A client that leaves stops waiting; the work behind the reply goes on.
        sink.on_disconnect([pending] { pending->abandon(); });
        if (auto response = co_await pending->wait())
            co_await sink.send(std::move(*response));
    }

    // Streamed and deferred replies go through a sink that can watch the
    // connection. Returns whether the connection stays open for another request.
    template <class Body>
    net::awaitable<bool>
    reply_through_sink(std::shared_ptr<beast::tcp_stream> stream, beast::flat_buffer& buffer,
                       const Request& request, unsigned version, bool keep_alive,
                       std::chrono::steady_clock::time_point start, Body body) {
        SessionSink sink(stream, request, *cors, version, keep_alive);
        co_await body(sink);
        co_await sink.stop_watching();
        log_access(request, sink.status(), start);
        if (!keep_alive || sink.connection_ends() || !stream->socket().is_open())
            co_return false;
        const auto& early = sink.early_input();
        net::buffer_copy(buffer.prepare(early.size()), net::buffer(early));
        buffer.commit(early.size());
        co_return true;
    }

    // `slot` holds the connection's place until the session ends.
    net::awaitable<void> session(tcp::socket socket, [[maybe_unused]] ConnectionLimits::Slot slot) {
        auto remote = socket.remote_endpoint();
        auto stream = std::make_shared<beast::tcp_stream>(std::move(socket));
        beast::flat_buffer buffer;
        for (;;) {
            bhttp::request_parser<bhttp::string_body> parser;
            parser.header_limit(static_cast<std::uint32_t>(options.header_limit));
            parser.body_limit(options.body_limit);
            beast::error_code ec;
            stream->expires_after(limits.crowded() ? crowded_idle_timeout : idle_timeout);
            co_await bhttp::async_read_header(*stream, buffer, parser,
                                              net::redirect_error(net::use_awaitable, ec));
            if (ec == bhttp::error::header_limit) {
                co_await reply_and_close(*stream, 431, "Request headers too large");
                break;
            }
            if (ec == bhttp::error::body_limit) { // a declared Content-Length over the limit
                co_await reply_and_close(*stream, 413, "Request body too large");
                break;
            }
            if (malformed(ec)) {
                co_await reply_and_close(*stream, 400, "Malformed request");
                break;
            }
            if (ec)
                break;
            auto start = std::chrono::steady_clock::now();
            if (beast::iequals(parser.get()[bhttp::field::expect], "100-continue")) {
                bhttp::response<bhttp::empty_body> proceed{bhttp::status::continue_, 11};
                co_await bhttp::async_write(*stream, proceed,
                                            net::redirect_error(net::use_awaitable, ec));
                if (ec)
                    break;
            }
            stream->expires_after(read_timeout);
            if (!parser.is_done())
                co_await bhttp::async_read(*stream, buffer, parser,
                                           net::redirect_error(net::use_awaitable, ec));
            if (ec == bhttp::error::body_limit) {
                co_await reply_and_close(*stream, 413, "Request body too large");
                break;
            }
            if (malformed(ec)) {
                co_await reply_and_close(*stream, 400, "Malformed request");
                break;
            }
            if (ec)
                break;

            const auto& raw = parser.get();
            bool keep_alive = raw.keep_alive();
            Request request = from_beast(raw, remote);
            Response response;
            if (trusted_hosts && !trusted_hosts->allows(request.header("Host"))) {
                response = text_error(421, "This Gateway answers only to 127.0.0.1, localhost, "
                                           "[::1] or its public URL");
            } else if (cors->is_preflight(request)) {
                response = cors->preflight(request);
            } else {
                auto match = router.match(request);
                if (match.route && match.route->streams()) {
                    if (!co_await reply_through_sink(stream, buffer, request, raw.version(),
                                                     keep_alive, start, [&](ResponseSink& sink) {
                                                         return run_stream(*match.route, request,
                                                                           sink);
                                                     }))
                        break;
                    continue;
                }
                auto reply = co_await handle(request, match);
                if (auto* pending = std::get_if<std::shared_ptr<PendingReply>>(&reply)) {
                    if (!co_await reply_through_sink(
                            stream, buffer, request, raw.version(), keep_alive, start,
                            [&](ResponseSink& sink) { return await_reply(*pending, sink); }))
                        break;
                    continue;
                }
                response = std::get<Response>(std::move(reply));
                cors->decorate(request, response);
            }
            auto out = to_beast(response, raw.version(), keep_alive);
            if (request.method == "HEAD")
                out.body().clear();
            stream->expires_after(write_timeout);
            co_await bhttp::async_write(*stream, out, net::redirect_error(net::use_awaitable, ec));
            log_access(request, response.status, start);
            if (ec || !keep_alive)
                break;
        }
        beast::error_code ignored;
        stream->socket().shutdown(tcp::socket::shutdown_send, ignored);
    }

    static net::awaitable<void> reply_and_close(beast::tcp_stream& stream, int status,
                                                std::string text) {
        auto out = to_beast(text_error(status, std::move(text)), 11, false);
        beast::error_code ec;
        stream.expires_after(write_timeout);
        co_await bhttp::async_write(stream, out, net::redirect_error(net::use_awaitable, ec));
        // Closing with unread input makes the kernel send a reset, which can
        // destroy the reply before the client reads it: drain for a moment.
        stream.socket().shutdown(tcp::socket::shutdown_send, ec);
        stream.expires_after(2s);
        char scratch[16384];
        for (size_t drained = 0; !ec && drained < 64 * 1024 * 1024;) {
            drained += co_await stream.async_read_some(net::buffer(scratch),
                                                       net::redirect_error(net::use_awaitable, ec));
        }
    }

    // Out of descriptors (EMFILE, ENFILE) and the like: the connection waits
    // in the backlog while open ones finish. Retrying at once would spin a
    // core and log a line per attempt.
    net::awaitable<void> accept(tcp::acceptor& acceptor) {
        net::steady_timer pause(contexts.first());
        bool failing = false;
        for (;;) {
            beast::error_code ec;
            // No strand: each context is run by one thread, which already keeps a
            // session's handlers (and its pooled upstream connections') in turn.
            tcp::socket socket(contexts.next());
            co_await acceptor.async_accept(socket, net::redirect_error(net::use_awaitable, ec));
            if (ec == net::error::operation_aborted)
                co_return;
            if (ec == net::error::connection_aborted) // the client gave up first
                continue;
            if (ec) {
                if (!failing)
                    std::cerr << "accept: " << ec.message() << "; pausing new connections"
                              << std::endl;
                failing = true;
                pause.expires_after(100ms);
                co_await pause.async_wait(net::redirect_error(net::use_awaitable, ec));
                continue;
            }
            if (failing)
                std::cerr << "accept: accepting connections again" << std::endl;
            failing = false;
            auto slot = limits.admit(socket.remote_endpoint(ec).address().to_string());
            if (!slot || ec)
                continue; // over a cap: the socket closes here
            // Stream pieces are small writes; without this, Nagle's algorithm
            // holds one back until the previous is acknowledged (up to 40 ms).
            socket.set_option(tcp::no_delay(true), ec);
            auto executor = socket.get_executor();
            net::co_spawn(executor, session(std::move(socket), std::move(*slot)), net::detached);
        }
    }
};

Server::Server(ServeOptions options, const Settings& settings, store::Store& store,
               runner::RunQueue& runs)
    : m_impl(std::make_unique<Impl>(std::move(options), settings, store, runs)) {}

Server::~Server() = default;

int Server::run() {
    auto& impl = *m_impl;
    beast::error_code ec;
    auto address = net::ip::make_address(impl.options.host, ec);
    if (ec) {
        std::cerr << "invalid listen address " << impl.options.host << std::endl;
        return 2;
    }
    tcp::acceptor acceptor(impl.contexts.first());
    tcp::endpoint endpoint{address, impl.options.port};
    acceptor.open(endpoint.protocol(), ec);
    if (!ec)
        acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec)
        acceptor.bind(endpoint, ec);
    if (!ec)
        acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
        std::cerr << "cannot listen on " << impl.options.host << ":" << impl.options.port << ": "
                  << ec.message() << std::endl;
        return 1;
    }
    auto bound = acceptor.local_endpoint();
    std::string host = bound.address().is_v6() ? "[" + bound.address().to_string() + "]"
                                               : bound.address().to_string();
    impl.info.listens_on_loopback = bound.address().is_loopback();
    impl.info.listen_origin = "http://" + host + ":" + std::to_string(bound.port());
    impl.cors = std::make_unique<CorsPolicy>(
        std::set<std::string>{impl.info.listen_origin, impl.settings.public_url});
    impl.info.own_origins = {impl.info.listen_origin};
    if (!impl.settings.public_url.empty())
        impl.info.own_origins.push_back(impl.settings.public_url);
    if (impl.info.listens_on_loopback) {
        impl.trusted_hosts.emplace(bound.port(), impl.settings.public_url);
        for (const auto& origin : impl.trusted_hosts->origins())
            impl.info.own_origins.push_back(origin);
    }

    net::signal_set signals(impl.contexts.first(), SIGINT, SIGTERM);
    signals.async_wait([&](const beast::error_code&, int) {
        acceptor.close();
        impl.contexts.stop();
    });
    net::co_spawn(impl.contexts.first(), impl.accept(acceptor), net::detached);

    std::printf("listening on %s\n", impl.info.listen_origin.c_str());
    std::fflush(stdout);
    impl.contexts.run();
    impl.pool.join();
    return 0;
}

} // namespace zenlark::http
