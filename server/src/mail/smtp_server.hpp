#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility> // Asio 1.74's awaitable.hpp uses std::exchange without it
#include <variant>
#include <vector>

namespace zenlark::mail {

struct Envelope {
    std::string sender; // the MAIL FROM path; empty for a bounce ("<>")
    std::vector<std::string> recipients;
    std::string client_name;    // what the client said in EHLO or HELO
    std::string client_address; // its IP address
};

enum class Delivery { Stored, Failed };

// What the intake asks of the mail store. Both calls block (the store is
// SQLite) and run on the intake's worker threads, never on its I/O thread.
struct MailHandlers {
    std::function<bool(const std::string& recipient)> accepts;
    std::function<Delivery(const Envelope& envelope, std::string_view message)> deliver;
};

struct SmtpLimits {
    std::string domain; // named in the greeting and the trace header
    size_t max_message_bytes;
    size_t max_sessions;
    std::chrono::seconds command_timeout;
};

// An SMTP receiver (RFC 5321: EHLO/HELO, MAIL, RCPT, DATA, RSET, NOOP, VRFY,
// QUIT; SIZE and 8BITMIME advertised) on its own I/O thread, one coroutine
// per session. It relays nothing: a recipient the handlers do not accept is
// refused with 550, a message over the size limit with 552.
class SmtpServer {
  public:
    SmtpServer(SmtpLimits limits, MailHandlers handlers);
    ~SmtpServer(); // stops
    SmtpServer(const SmtpServer&) = delete;
    SmtpServer& operator=(const SmtpServer&) = delete;

    // Binds and starts serving on a thread of its own; the bound port, or
    // why it could not listen.
    std::variant<uint16_t, std::string> start(const std::string& host, uint16_t port);
    // Closes the listener and every session, then joins the threads.
    void stop();

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace zenlark::mail
