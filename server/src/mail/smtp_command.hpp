#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zenlark::mail {

struct SmtpCommand {
    std::string verb;     // upper-cased: "EHLO", "MAIL", ...
    std::string argument; // the rest of the line, leading spaces dropped
};

SmtpCommand parse_command(std::string_view line);

// The path and parameters of "MAIL FROM:<path> SIZE=n" or "RCPT TO:<path>".
struct PathArgument {
    std::string address; // without the angle brackets; empty for "<>"
    std::optional<size_t> declared_size;
};

// `keyword` is "FROM" or "TO". Nothing when the argument is not of that form
// or the address is not local@domain (a bounce's "<>" only for FROM).
std::optional<PathArgument> parse_path(std::string_view argument, std::string_view keyword);

} // namespace zenlark::mail
