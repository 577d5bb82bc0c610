#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zenlark::mail {

struct Attachment {
    std::string filename; // "attachment" when the part names none
    std::string content_type;
    std::string content; // decoded bytes
};

// A message as the inbox keeps it: headers decoded (RFC 2047), bodies
// converted from their charsets to UTF-8. Every text is valid UTF-8.
struct ParsedMessage {
    std::string from_email;
    std::optional<std::string> from_name;
    std::string subject;
    std::optional<std::string> message_id;
    std::optional<std::string> body_text;
    std::optional<std::string> body_html;
    std::vector<Attachment> attachments;
};

// Parses an RFC 5322 message with GMime. Never fails: what cannot be read
// is left empty. Thread-safe.
ParsedMessage parse_message(std::string_view raw);

// A short plain-text extract: the text body, else the HTML body without its
// markup, white space collapsed, cut at a character boundary.
std::optional<std::string> preview_of(const ParsedMessage& message);

} // namespace zenlark::mail
