#include "mail/smtp_submit.hpp"

#include "util/crypto.hpp"

#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <ctime>

namespace zenlark::mail {

namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

namespace {
constexpr auto timeout = std::chrono::seconds(30);

struct Reply {
    int code = 0;
    std::string text; // every line, joined
};

// The message with CRLF line ends and leading dots doubled (RFC 5321 4.5.2),
// ended by the lone dot.
std::string data_section(const std::string& message) {
    std::string out;
    bool line_start = true;
    for (size_t i = 0; i < message.size(); ++i) {
        char c = message[i];
        if (line_start && c == '.')
            out.push_back('.');
        if (c == '\n' && (i == 0 || message[i - 1] != '\r'))
            out.push_back('\r');
        out.push_back(c);
        line_start = c == '\n';
    }
    if (!out.ends_with("\r\n"))
        out += "\r\n";
    return out + ".\r\n";
}

class Session {
  public:
    Session(net::io_context& ioc, ssl::context& tls) : m_tcp(ioc), m_tls(m_tcp, tls) {}

    net::awaitable<std::optional<std::string>> run(const std::string& host, const std::string& port,
                                                   const std::string& from, const std::string& to,
                                                   const std::string& message) {
        tcp::resolver resolver(m_tcp.get_executor());
        auto endpoints = co_await resolver.async_resolve(host, port, net::use_awaitable);
        co_await net::async_connect(m_tcp, endpoints, net::use_awaitable);
        if (auto failure = co_await expect(220, "greeting"))
            co_return failure;
        auto hello = co_await command("EHLO zenlark-gateway\r\n");
        if (hello.code != 250)
            co_return refusal("EHLO", hello);
        if (hello.text.find("STARTTLS") != std::string::npos) {
            if (auto failure = co_await step("STARTTLS\r\n", 220, "STARTTLS"))
                co_return failure;
            if (!SSL_set_tlsext_host_name(m_tls.native_handle(), host.c_str()))
                co_return "Cannot name the relay for TLS";
            m_tls.set_verify_callback(ssl::host_name_verification(host));
            co_await m_tls.async_handshake(ssl::stream_base::client, net::use_awaitable);
            m_secure = true;
            if (auto failure = co_await step("EHLO zenlark-gateway\r\n", 250, "EHLO"))
                co_return failure;
        }
        if (auto failure = co_await step("MAIL FROM:<" + from + ">\r\n", 250, "MAIL FROM"))
            co_return failure;
        auto recipient = co_await command("RCPT TO:<" + to + ">\r\n");
        if (recipient.code != 250 && recipient.code != 251)
            co_return refusal("RCPT TO", recipient);
        if (auto failure = co_await step("DATA\r\n", 354, "DATA"))
            co_return failure;
        if (auto failure = co_await step(data_section(message), 250, "the message"))
            co_return failure;
        co_await command("QUIT\r\n");
        co_return std::nullopt;
    }

    void cancel() {
        boost::system::error_code ignored;
        m_tcp.close(ignored);
    }

  private:
    static std::string refusal(const std::string& what, const Reply& reply) {
        return "The relay refused " + what + ": " + reply.text;
    }

    net::awaitable<std::optional<std::string>> step(const std::string& line, int code,
                                                    const std::string& what) {
        auto reply = co_await command(line);
        if (reply.code != code)
            co_return refusal(what, reply);
        co_return std::nullopt;
    }

    net::awaitable<std::optional<std::string>> expect(int code, const std::string& what) {
        auto reply = co_await read_reply();
        if (reply.code != code)
            co_return refusal(what, reply);
        co_return std::nullopt;
    }

    net::awaitable<Reply> command(const std::string& line) {
        if (m_secure)
            co_await net::async_write(m_tls, net::buffer(line), net::use_awaitable);
        else
            co_await net::async_write(m_tcp, net::buffer(line), net::use_awaitable);
        co_return co_await read_reply();
    }

    // A reply's lines are "NNN-text" until the last, "NNN text".
    net::awaitable<Reply> read_reply() {
        Reply reply;
        for (;;) {
            size_t size = m_secure
                              ? co_await net::async_read_until(m_tls, net::dynamic_buffer(m_buffer),
                                                               "\r\n", net::use_awaitable)
                              : co_await net::async_read_until(m_tcp, net::dynamic_buffer(m_buffer),
                                                               "\r\n", net::use_awaitable);
            auto line = m_buffer.substr(0, size - 2);
            m_buffer.erase(0, size);
            if (line.size() < 3)
                co_return Reply{0, line};
            reply.code = std::atoi(line.substr(0, 3).c_str());
            reply.text += (reply.text.empty() ? "" : " ") + line;
            if (line.size() == 3 || line[3] != '-')
                co_return reply;
        }
    }

    tcp::socket m_tcp;
    ssl::stream<tcp::socket&> m_tls;
    bool m_secure = false;
    std::string m_buffer;
};
} // namespace

std::string compose_text_message(const std::string& from, const std::string& to,
                                 const std::string& subject, const std::string& text) {
    char date[64];
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S +0000", &utc);
    auto domain = from.substr(from.find('@') + 1);
    return "From: " + from + "\r\nTo: " + to + "\r\nSubject: " + subject + "\r\nDate: " + date +
           "\r\nMessage-ID: <" + util::uuid_v4() + "@" + domain +
           ">\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n"
           "Content-Transfer-Encoding: 8bit\r\n\r\n" +
           text;
}

std::optional<std::string> submit(const std::string& host, const std::string& port,
                                  const std::string& from, const std::string& to,
                                  const std::string& message) {
    net::io_context ioc;
    ssl::context tls(ssl::context::tls_client);
    tls.set_default_verify_paths();
    tls.set_verify_mode(ssl::verify_peer);
    Session session(ioc, tls);
    std::optional<std::string> outcome;
    bool timed_out = false;
    net::steady_timer timer(ioc, timeout);
    timer.async_wait([&](boost::system::error_code ec) {
        if (!ec) {
            timed_out = true;
            session.cancel();
        }
    });
    net::co_spawn(
        ioc,
        [&]() -> net::awaitable<void> {
            try {
                outcome = co_await session.run(host, port, from, to, message);
            } catch (const boost::system::system_error& error) {
                outcome = "Could not deliver through " + host + ": " + error.code().message();
            }
            timer.cancel();
        },
        net::detached);
    ioc.run();
    if (timed_out)
        return "No answer from the relay within " + std::to_string(timeout.count()) + " s";
    return outcome;
}

} // namespace zenlark::mail
