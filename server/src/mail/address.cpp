#include "mail/address.hpp"

#include <algorithm>
#include <cctype>

namespace zenlark::mail {

std::string lower_ascii(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string receiving_address(std::string_view user_email, std::string_view inbox_domain) {
    if (user_email.empty())
        return {};
    std::string local(user_email);
    if (auto at = local.find('@'); at != std::string::npos)
        local[at] = '-';
    // Runs before the inbox domain is appended, so that domain keeps its dots.
    std::replace(local.begin(), local.end(), '.', '-');
    return lower_ascii(local + "@" + std::string(inbox_domain));
}

} // namespace zenlark::mail
