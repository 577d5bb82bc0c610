#pragma once

#include <string>
#include <string_view>

namespace zenlark {

// What a '+' means: itself in a URL path, a space in a query string or a form body.
enum class PlusSign { Literal, Space };

// Decodes %XY escapes (either case). A '%' not followed by two hex digits is kept
// as it is, so a malformed address still names something rather than failing.
// The result holds raw bytes: it may contain NUL or invalid UTF-8.
std::string percent_decode(std::string_view text, PlusSign plus = PlusSign::Literal);

} // namespace zenlark
