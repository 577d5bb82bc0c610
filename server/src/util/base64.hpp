#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zenlark::util {

// Standard alphabet with padding.
std::string base64_encode(std::string_view bytes);
// Nothing when `text` is not base64 (surrounding white space is ignored).
std::optional<std::string> base64_decode(std::string_view text);

} // namespace zenlark::util
