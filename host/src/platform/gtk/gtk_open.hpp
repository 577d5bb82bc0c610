#pragma once

#include <string>

#include "util/result.hpp"

namespace zenlark {

// Hands an address to the desktop's default handler for its scheme. Main thread only.
Result<> open_with_desktop(const std::string& address);

} // namespace zenlark
