#include "platform/win32/command_line.hpp"

#include <algorithm>
#include <cwctype>

namespace zenlark {

std::wstring quote_argument(std::wstring_view argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos)
        return std::wstring(argument);
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t const c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count only before a quote: there each one is doubled.
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(2 * backslashes, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

namespace {

std::wstring lower(std::wstring_view text) {
    std::wstring result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return result;
}

bool is_cmd(std::wstring_view program) {
    auto const name = lower(program.substr(program.find_last_of(L"\\/") + 1));
    return name == L"cmd" || name == L"cmd.exe";
}

// Every character cmd gives a meaning to before it starts the program,
// quotes included, so that no quote switches cmd's quoting on.
std::wstring escape_for_cmd(std::wstring_view text) {
    static constexpr std::wstring_view special = L"()[]%!^\"`<>&|;, *?";
    std::wstring escaped;
    for (wchar_t const c : text) {
        if (special.find(c) != std::wstring_view::npos)
            escaped.push_back(L'^');
        escaped.push_back(c);
    }
    return escaped;
}

} // namespace

std::wstring command_line(std::wstring_view program, const std::vector<std::wstring>& args) {
    std::wstring line = quote_argument(program);
    if (is_cmd(program) && !args.empty() && lower(args.front()) == L"/c") {
        line += L" /d /s /c \"";
        for (std::size_t i = 1; i < args.size(); ++i) {
            // cmd finds the program's name before it reads quotes, so the name
            // is escaped but not quoted.
            if (i > 1)
                line += L' ';
            line += escape_for_cmd(i == 1 ? std::wstring(args[i]) : quote_argument(args[i]));
        }
        return line + L'"';
    }
    for (auto const& argument : args)
        line += L' ' + quote_argument(argument);
    return line;
}

} // namespace zenlark
