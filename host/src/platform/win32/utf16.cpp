/*
 * Converts text between UTF-8 and UTF-16 and turns Win32 error codes into readable UTF-8. Each
 * conversion makes two calls: the first sizes the result, the second fills it.
 */
#include "platform/win32/utf16.hpp"

#include <windows.h>

namespace zenlark {

std::wstring to_utf16(std::string_view text) {
    // Empty input skips the calls, whose zero result would look the same as a failure.
    if (text.empty())
        return {};
    // With no output buffer, the call returns the number of UTF-16 units needed.
    int const length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
    return wide;
}

std::string to_utf8(std::wstring_view text) {
    if (text.empty())
        return {};
    int const length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(),
                        length, nullptr, nullptr);
    return narrow;
}

std::string win32_error_text(unsigned long code) {
    wchar_t* buffer = nullptr;
    DWORD const length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text; length is zero when the
    // code has no message.
    std::wstring text = length ? std::wstring(buffer, length) : std::wstring();
    LocalFree(buffer);
    // Trailing line breaks, spaces and the final period are stripped so the text fits "what:
    // reason" messages. For example, "Access is denied.\r\n" becomes "Access is denied".
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                             text.back() == L'.'))
        text.pop_back();
    if (text.empty())
        return "error " + std::to_string(code);
    return to_utf8(text);
}

} // namespace zenlark
