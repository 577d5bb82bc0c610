#include "runner/template.hpp"

namespace zenlark::runner {

std::string fill_template(std::string_view text, const std::map<std::string, std::string>& values) {
    std::string filled;
    size_t at = 0;
    while (at < text.size()) {
        auto open = text.find("{{", at);
        if (open == std::string_view::npos)
            break;
        auto close = text.find("}}", open + 2);
        if (close == std::string_view::npos)
            break;
        filled.append(text.substr(at, open - at));
        auto value = values.find(std::string(text.substr(open + 2, close - open - 2)));
        if (value == values.end()) {
            // Kept as written; the search goes on after its "{{" so that a
            // known name inside ("{{ {{input}}") is still filled.
            filled.append("{{");
            at = open + 2;
            continue;
        }
        filled.append(value->second);
        at = close + 2;
    }
    filled.append(text.substr(at));
    return filled;
}

} // namespace zenlark::runner
