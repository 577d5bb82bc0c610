#pragma once

#include <string>
#include <string_view>

namespace zenlark::util {

// `text` without the leading and trailing characters in `blanks`.
inline std::string trim(std::string_view text, std::string_view blanks = " \t\r\n") {
    auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(blanks) - first + 1));
}

} // namespace zenlark::util
