/*
 * Runs an SMTP receiver on one I/O thread. An accept loop spawns one Session coroutine per
 * connection, capped by a live-session count. Each Session reads command lines, keeps the envelope
 * (sender and recipients) across MAIL, RCPT and DATA, and answers with RFC 5321 reply codes.
 * Recipient checks and deliveries call the caller's MailHandlers on a two-thread pool, so blocking
 * lookups do not stall other sessions. start binds and starts the thread; stop ends the I/O loop
 * and joins the thread and the pool.
 */
#include "mail/smtp_server.hpp"

#include "mail/smtp_command.hpp"

#include <algorithm>
#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <ctime>
#include <iostream>
#include <optional>
#include <set>
#include <thread>

namespace zenlark::mail {

namespace net = boost::asio;
using tcp = net::ip::tcp;
using boost::system::error_code;

namespace {

// RFC 5321 4.5.3.1: commands up to 512 octets and text lines up to 1000; we
// allow more, as real senders exceed both, but bound what one line may hold.
constexpr size_t command_line_limit = 4096;
// Data lines may run far longer than command lines. max_message_bytes bounds the message as a
// whole, separately.
constexpr size_t data_line_limit = 1024 * 1024;
// An RCPT past this count gets a 452 (temporary) reply. The recipients already accepted stay in
// the envelope.
constexpr size_t recipient_limit = 100; // RFC 5321 4.5.3.1.8's minimum

// Formats the current time in UTC with a fixed +0000 zone for the trace header. gmtime_r writes
// into a local tm, so sessions on other threads cannot overwrite it.
std::string trace_date() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S +0000", &utc);
    return text;
}

// One SMTP session: the transaction state and the stream it talks over.
class Session {
  public:
    // The peer address is read once here. If remote_endpoint fails, ec takes the error instead of
    // an exception, and a default address is used.
    Session(tcp::socket socket, const SmtpLimits& limits, const MailHandlers& handlers,
            net::thread_pool& workers)
        : m_stream(std::move(socket)), m_limits(limits), m_handlers(handlers), m_workers(workers) {
        error_code ec;
        m_client_address = m_stream.socket().remote_endpoint(ec).address().to_string();
    }

    net::awaitable<void> run() {
        // A failed greeting write means the client is gone, so the session ends without reading
        // anything.
        if (!co_await reply("220 " + m_limits.domain + " ESMTP zenlark-gateway ready"))
            co_return;
        for (;;) {
            auto line = co_await read_line(command_line_limit);
            // End of stream, a time-out or a broken connection ends the session silently. Only an
            // over-long line gets a reply first.
            if (!line) {
                if (m_too_long)
                    co_await reply("500 5.5.2 Line too long");
                co_return;
            }
            if (!co_await answer(parse_command(*line)))
                co_return;
        }
    }

    // serve() calls this instead of run() when the session cap is exceeded. The connection closes
    // once the reply has gone.
    net::awaitable<void> refuse_busy() {
        co_await reply("421 4.3.2 " + m_limits.domain + " too many connections, try again later");
    }

  private:
    // False when the session ends (QUIT, a broken connection).
    net::awaitable<bool> answer(const SmtpCommand& command) {
        const auto& verb = command.verb;
        // parse_command has already upper-cased the verb, so "ehlo" from a client matches here.
        if (verb == "EHLO" || verb == "HELO")
            co_return co_await greet(command);
        if (verb == "MAIL")
            co_return co_await mail(command.argument);
        if (verb == "RCPT")
            co_return co_await recipient(command.argument);
        if (verb == "DATA")
            co_return co_await data();
        if (verb == "RSET") {
            reset();
            co_return co_await reply("250 2.0.0 OK");
        }
        if (verb == "NOOP")
            co_return co_await reply("250 2.0.0 OK");
        if (verb == "VRFY")
            co_return co_await reply("252 2.5.0 Cannot verify the user, but will accept mail");
        if (verb == "QUIT") {
            co_await reply("221 2.0.0 " + m_limits.domain + " closing connection");
            // Returns false even when the 221 write succeeds, which ends run()'s loop.
            co_return false;
        }
        // STARTTLS is never advertised in the EHLO reply. A client that tries it anyway gets a
        // temporary 454 rather than the generic 500.
        if (verb == "STARTTLS")
            co_return co_await reply("454 4.7.0 TLS not available");
        co_return co_await reply("500 5.5.1 Command not recognized");
    }

    net::awaitable<bool> greet(const SmtpCommand& command) {
        if (command.argument.empty())
            co_return co_await reply("501 5.5.4 " + command.verb + " needs a domain");
        // A valid greeting clears any open transaction and records the name that later goes into
        // the Received line.
        reset();
        m_client_name = command.argument;
        if (command.verb == "HELO")
            co_return co_await reply("250 " + m_limits.domain);
        // Multi-line reply: every line but the last begins "250-" and the last begins "250 ". SIZE
        // announces the same byte limit that read_message enforces.
        co_return co_await reply("250-" + m_limits.domain + " greets " + m_client_name +
                                 "\r\n250-SIZE " + std::to_string(m_limits.max_message_bytes) +
                                 "\r\n250-8BITMIME\r\n250 PIPELINING");
    }

    net::awaitable<bool> mail(const std::string& argument) {
        // m_client_name stays empty until a greeting, so it doubles as the greeted flag.
        if (m_client_name.empty())
            co_return co_await reply("503 5.5.1 Say EHLO or HELO first");
        if (m_sender)
            co_return co_await reply("503 5.5.1 Sender already given");
        auto path = parse_path(argument, "FROM");
        if (!path)
            co_return co_await reply("501 5.5.4 Syntax: MAIL FROM:<address>");
        // A declared SIZE over the limit is refused before any data is sent. A missing or smaller
        // SIZE is still checked while DATA is read.
        if (path->declared_size && *path->declared_size > m_limits.max_message_bytes)
            co_return co_await reply(too_large());
        m_sender = path->address;
        co_return co_await reply("250 2.1.0 OK");
    }

    net::awaitable<bool> recipient(const std::string& argument) {
        if (!m_sender)
            co_return co_await reply("503 5.5.1 Need MAIL before RCPT");
        auto path = parse_path(argument, "TO");
        if (!path)
            co_return co_await reply("501 5.5.4 Syntax: RCPT TO:<address>");
        if (m_recipients.size() >= recipient_limit)
            co_return co_await reply("452 4.5.3 Too many recipients");
        auto address = path->address;
        // The lookup runs on the worker pool. The lambda captures address and the handlers by
        // reference, and both outlive the call because this coroutine stays suspended until the
        // result returns.
        bool known = co_await net::co_spawn(
            m_workers, [&]() -> net::awaitable<bool> { co_return m_handlers.accepts(address); },
            net::use_awaitable);
        if (!known)
            co_return co_await reply("550 5.1.1 <" + address + ">: no such mailbox here");
        // A repeated RCPT for the same address still gets 250, but the address is stored only
        // once, so delivery sees each recipient once.
        if (std::find(m_recipients.begin(), m_recipients.end(), address) == m_recipients.end())
            m_recipients.push_back(address);
        co_return co_await reply("250 2.1.5 OK");
    }

    net::awaitable<bool> data() {
        // No sender gives 503 (bad sequence). A sender with no accepted recipients gives 554.
        if (!m_sender || m_recipients.empty())
            co_return co_await reply(m_sender ? "554 5.5.1 No valid recipients"
                                              : "503 5.5.1 Need MAIL and RCPT before DATA");
        if (!co_await reply("354 End data with <CR><LF>.<CR><LF>"))
            co_return false;
        auto message = co_await read_message();
        if (!message) {
            if (m_too_long)
                co_await reply("500 5.5.2 Line too long");
            co_return false;
        }
        // The flag and the envelope are taken before reset() clears them. The next transaction
        // then starts clean whatever the outcome.
        bool oversize = m_oversize;
        Envelope envelope{*m_sender, m_recipients, m_client_name, m_client_address};
        reset();
        if (oversize)
            co_return co_await reply(too_large());
        // deliver runs on a worker. envelope and message are captured by reference and stay alive
        // while this coroutine waits.
        auto stored = co_await net::co_spawn(
            m_workers, [&]() -> net::awaitable<Delivery> { co_return deliver(envelope, *message); },
            net::use_awaitable);
        // Any result other than Stored answers 451, a temporary failure that the sender may retry.
        co_return co_await reply(stored == Delivery::Stored
                                     ? "250 2.0.0 OK message accepted"
                                     : "451 4.3.0 Local error, try again later");
    }

    // The message with a trace header in front (RFC 5321 4.4), dot-stuffing
    // undone; m_oversize set, and the rest read and dropped, once it passes
    // the limit. Nothing when the connection broke.
    net::awaitable<std::optional<std::string>> read_message() {
        std::string message = "Received: from " + m_client_name + " ([" + m_client_address +
                              "])\r\n\tby " + m_limits.domain + " with ESMTP; " + trace_date() +
                              "\r\n";
        for (;;) {
            auto line = co_await read_line(data_line_limit);
            if (!line)
                co_return std::nullopt;
            // A lone "." ends the data. A line "..x" was dot-stuffed by the sender and becomes
            // ".x" below.
            if (*line == ".")
                co_return message;
            std::string_view text = *line;
            if (!text.empty() && text.front() == '.')
                text.remove_prefix(1);
            // The +2 counts the CRLF appended next. Once the limit is passed, the text is freed,
            // and later lines are still read up to "." but dropped, so the client reaches the end
            // and gets the 552.
            if (message.size() + text.size() + 2 > m_limits.max_message_bytes) {
                m_oversize = true;
                message.clear();
                message.shrink_to_fit();
            }
            if (!m_oversize)
                message.append(text).append("\r\n");
        }
    }

    // One line without its CRLF (a bare LF is taken as well). Nothing on a
    // broken connection, a time-out, or a line over `limit` (m_too_long).
    net::awaitable<std::optional<std::string>> read_line(size_t limit) {
        error_code ec;
        // Each read and each write resets the stream's deadline, so command_timeout bounds every
        // single operation, not the whole session.
        m_stream.expires_after(m_limits.command_timeout);
        // The dynamic buffer's maximum makes async_read_until fail with not_found when limit bytes
        // arrive without a '\n'. The buffer can already hold pipelined lines, which later reads
        // take first.
        auto size =
            co_await net::async_read_until(m_stream, net::dynamic_buffer(m_buffer, limit), '\n',
                                           net::redirect_error(net::use_awaitable, ec));
        if (ec) {
            // Set on every failed read, so only the latest failure decides whether the 500 reply
            // is sent.
            m_too_long = ec == net::error::not_found;
            co_return std::nullopt;
        }
        // size counts up to and including the '\n', so size - 1 drops it. A '\r' before it is
        // removed next.
        std::string line = m_buffer.substr(0, size - 1);
        m_buffer.erase(0, size);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        co_return line;
    }

    net::awaitable<bool> reply(std::string text) {
        text += "\r\n";
        error_code ec;
        m_stream.expires_after(m_limits.command_timeout);
        co_await net::async_write(m_stream, net::buffer(text),
                                  net::redirect_error(net::use_awaitable, ec));
        co_return !ec;
    }

    // On a worker thread: the store blocks.
    Delivery deliver(const Envelope& envelope, std::string_view message) const {
        // Exceptions from the handler are caught on the worker thread and reported as Failed,
        // which the session answers with a 451.
        try {
            return m_handlers.deliver(envelope, message);
        } catch (const std::exception& error) {
            std::cerr << "mail intake: delivery failed: " << error.what() << std::endl;
            return Delivery::Failed;
        }
    }

    std::string too_large() const {
        return "552 5.3.4 Message size exceeds the limit of " +
               std::to_string(m_limits.max_message_bytes) + " bytes";
    }

    // Clears only the transaction. The greeting name, the peer address and any buffered pipelined
    // input are kept.
    void reset() {
        m_sender.reset();
        m_recipients.clear();
        m_oversize = false;
    }

    boost::beast::tcp_stream m_stream;
    const SmtpLimits& m_limits;
    const MailHandlers& m_handlers;
    net::thread_pool& m_workers;
    std::string m_buffer;
    std::string m_client_name;
    std::string m_client_address;
    std::optional<std::string> m_sender;
    std::vector<std::string> m_recipients;
    bool m_oversize = false;
    bool m_too_long = false;
};

} // namespace

// The io_context is run by the one thread that start creates. The two-thread pool runs the handler
// calls.
struct SmtpServer::Impl {
    SmtpLimits limits;
    MailHandlers handlers;
    net::io_context ioc{1};
    net::thread_pool workers{2};
    std::optional<tcp::acceptor> acceptor;
    // Atomic count of live sessions. It is raised before the cap check, so a refused connection
    // also counts until its reply is sent.
    std::atomic<size_t> sessions{0};
    std::thread thread;

    net::awaitable<void> serve(tcp::socket socket) {
        Session session(std::move(socket), limits, handlers, workers);
        // The Session is built before the check so that refuse_busy can reply on its stream.
        if (++sessions > limits.max_sessions)
            co_await session.refuse_busy();
        else
            co_await session.run();
        --sessions;
    }

    net::awaitable<void> accept() {
        for (;;) {
            error_code ec;
            tcp::socket socket(ioc);
            co_await acceptor->async_accept(socket, net::redirect_error(net::use_awaitable, ec));
            // operation_aborted ends the accept loop. Any other accept error is skipped and the
            // loop accepts again.
            if (ec == net::error::operation_aborted)
                co_return;
            if (ec)
                continue;
            // Each session runs detached on the same io_context, and its coroutine frame owns the
            // socket.
            net::co_spawn(ioc, serve(std::move(socket)), net::detached);
        }
    }
};

// Limits and handlers are moved into Impl, and every Session holds references to these copies, so
// Impl must outlive all sessions.
SmtpServer::SmtpServer(SmtpLimits limits, MailHandlers handlers)
    : m_impl(std::make_unique<Impl>()) {
    m_impl->limits = std::move(limits);
    m_impl->handlers = std::move(handlers);
}

SmtpServer::~SmtpServer() {
    stop();
}

// Returns the bound port, or an error text. Port 0 lets the system choose a free port, and the
// chosen port is what is returned.
std::variant<uint16_t, std::string> SmtpServer::start(const std::string& host, uint16_t port) {
    auto& impl = *m_impl;
    error_code ec;
    auto address = net::ip::make_address(host, ec);
    if (ec)
        return "invalid SMTP address " + host;
    tcp::endpoint endpoint{address, port};
    // Each step runs only when the previous one succeeded, so ec holds the first failure.
    impl.acceptor.emplace(impl.ioc);
    impl.acceptor->open(endpoint.protocol(), ec);
    if (!ec)
        impl.acceptor->set_option(net::socket_base::reuse_address(true), ec);
    if (!ec)
        impl.acceptor->bind(endpoint, ec);
    if (!ec)
        impl.acceptor->listen(net::socket_base::max_listen_connections, ec);
    if (ec)
        return "cannot listen on " + host + ":" + std::to_string(port) + ": " + ec.message();
    // Read back after binding, so that a request for port 0 reports the port actually taken.
    auto bound = impl.acceptor->local_endpoint().port();
    net::co_spawn(impl.ioc, impl.accept(), net::detached);
    // The thread refers to impl by reference. impl lives on the heap behind m_impl, and the
    // destructor's stop() joins the thread before impl is freed.
    impl.thread = std::thread([&impl] { impl.ioc.run(); });
    return bound;
}

// Stops the I/O loop, joins its thread, then waits for the worker pool. A call before start, or a
// second call, returns at once because the thread is not joinable.
void SmtpServer::stop() {
    auto& impl = *m_impl;
    if (!impl.thread.joinable())
        return;
    impl.ioc.stop();
    impl.thread.join();
    impl.workers.join();
}

} // namespace zenlark::mail
