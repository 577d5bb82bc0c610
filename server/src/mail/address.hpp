#pragma once

#include <string>
#include <string_view>

namespace zenlark::mail {

// A user's receiving address: the e-mail with its first "@" replaced by "-",
// every "." by "-", then "@" and the inbox domain, all lower-cased (mail
// domains and, here, local parts compare without case). Empty for a user
// without an e-mail address. The interface derives the same text.
std::string receiving_address(std::string_view user_email, std::string_view inbox_domain);

std::string lower_ascii(std::string_view text);

} // namespace zenlark::mail
