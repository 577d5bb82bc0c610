#pragma once

#include <optional>
#include <string>

namespace zenlark::mail {

// A plain-text UTF-8 message (RFC 5322, CRLF line ends) with Date and
// Message-ID.
std::string compose_text_message(const std::string& from, const std::string& to,
                                 const std::string& subject, const std::string& text);

// Submits one message to an SMTP relay: EHLO, STARTTLS when the relay offers
// it (certificate and host name verified), MAIL, RCPT, DATA. The failure as
// text (the relay's reply when it refused), or nothing once the relay has
// accepted the message. Blocks the calling thread, 30 s at most.
std::optional<std::string> submit(const std::string& host, const std::string& port,
                                  const std::string& from, const std::string& to,
                                  const std::string& message);

} // namespace zenlark::mail
