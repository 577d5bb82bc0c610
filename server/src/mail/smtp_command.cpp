/*
 * Parses SMTP command lines. parse_command splits off an upper-cased verb. parse_path checks a
 * MAIL FROM or RCPT TO argument, takes the address from inside its angle brackets and reads an
 * optional SIZE parameter. Malformed input yields empty fields or nothing, not an error.
 */
#include "mail/smtp_command.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace zenlark::mail {

namespace {

std::string upper(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return out;
}

std::string_view trim_left(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    return text;
}

// Requires a last '@' with text on both sides, and no controls, spaces, angle brackets or DEL
// anywhere. "a@b" passes; "@b", "a@" and "a b@c" do not.
bool plausible_mailbox(std::string_view address) {
    auto at = address.rfind('@');
    return at != std::string_view::npos && at > 0 && at + 1 < address.size() &&
           std::none_of(address.begin(), address.end(), [](unsigned char c) {
               return c <= ' ' || c == '<' || c == '>' || c == 0x7f;
           });
}

// Scans space-separated words for SIZE= in any case, so "BODY=8BITMIME size=2048" yields 2048. A
// value with trailing junk, such as "SIZE=12k", is skipped and the scan goes on.
std::optional<size_t> size_parameter(std::string_view parameters) {
    while (!(parameters = trim_left(parameters)).empty()) {
        auto end = parameters.find(' ');
        auto word = parameters.substr(0, end);
        parameters = end == std::string_view::npos ? std::string_view{} : parameters.substr(end);
        if (word.size() > 5 && upper(word.substr(0, 5)) == "SIZE=") {
            size_t size = 0;
            auto digits = word.substr(5);
            auto [last, error] =
                std::from_chars(digits.data(), digits.data() + digits.size(), size);
            if (error == std::errc{} && last == digits.data() + digits.size())
                return size;
            // Too large to count is too large to take.
            if (error == std::errc::result_out_of_range)
                return SIZE_MAX;
        }
    }
    return std::nullopt;
}

} // namespace

SmtpCommand parse_command(std::string_view line) {
    auto space = line.find(' ');
    SmtpCommand command;
    // With no space, substr(0, npos) takes the whole line as the verb and the argument stays
    // empty.
    command.verb = upper(line.substr(0, space));
    if (space != std::string_view::npos)
        command.argument = std::string(trim_left(line.substr(space)));
    return command;
}

std::optional<PathArgument> parse_path(std::string_view argument, std::string_view keyword) {
    std::string prefix = std::string(keyword) + ":";
    // The keyword and colon match in any case, so "from:" and "FROM:" both pass.
    if (argument.size() < prefix.size() || upper(argument.substr(0, prefix.size())) != prefix)
        return std::nullopt;
    // Some clients put a space after the colon, which RFC 5321 does not allow
    // but every receiver accepts.
    auto rest = trim_left(argument.substr(prefix.size()));
    if (rest.empty() || rest.front() != '<')
        return std::nullopt;
    // The address ends at the first '>'. Whatever follows is parameter text.
    auto close = rest.find('>');
    if (close == std::string_view::npos)
        return std::nullopt;
    PathArgument path;
    path.address = std::string(rest.substr(1, close - 1));
    // A source route ("<@relay:user@host>") is to be ignored (RFC 5321 C).
    if (auto colon = path.address.find(':');
        !path.address.empty() && path.address.front() == '@' && colon != std::string::npos)
        path.address = path.address.substr(colon + 1);
    // Only MAIL FROM may carry the empty path "<>". "RCPT TO:<>" fails the mailbox check instead.
    bool bounce = path.address.empty() && keyword == "FROM";
    if (!bounce && !plausible_mailbox(path.address))
        return std::nullopt;
    // The parameters are searched only for SIZE; any others are ignored.
    path.declared_size = size_parameter(rest.substr(close + 1));
    return path;
}

} // namespace zenlark::mail
