#pragma once

#include "http/message.hpp"

#include <filesystem>

namespace zenlark::http {

// Serves the built interface document from `root` for GET/HEAD: "/" is
// index.html, other paths are files under root. Paths that leave root
// (.., symlinks pointing out) and unknown files answer 404.
Response serve_static(const std::filesystem::path& root, const Request& request);

} // namespace zenlark::http
