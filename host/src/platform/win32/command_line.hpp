#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zenlark {

// Windows hands a program one command line, which the program's C runtime
// (or CommandLineToArgvW) splits again. Quotes `argument` so that split gives
// it back unchanged: spaces, quotes, backslashes before quotes, empty text.
std::wstring quote_argument(std::wstring_view argument);

// The command line for `program` and `args`. "cmd /C …" is cmd's own syntax,
// not the runtime's: the command after /C is wrapped in one more pair of
// quotes (/S takes exactly those off) and cmd's special characters are
// escaped with "^", so `args` reach the program cmd starts as they were given
// (the rule npm's own Windows launcher follows; "^%" keeps "%NAME%" from
// being expanded).
// /D keeps the user's AutoRun commands out of it.
std::wstring command_line(std::wstring_view program, const std::vector<std::wstring>& args);

} // namespace zenlark
