#pragma once

#include <string>
#include <string_view>

namespace zenlark {

// Every Win32 call takes UTF-16; everything else in the host is UTF-8. Malformed
// input becomes U+FFFD rather than an error, as the UTF-8 decoder does.
std::wstring to_utf16(std::string_view text);
std::string to_utf8(std::wstring_view text);

// The system's text for a Win32 error code (GetLastError()), as UTF-8.
std::string win32_error_text(unsigned long code);

} // namespace zenlark
