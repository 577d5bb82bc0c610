/*
 * Maps a path to a Content-Type by looking up the extension of its last segment in a fixed table,
 * comparing without regard to A–Z case. mime_type_for cuts the path at its last '/' and takes what
 * follows the last '.' in that name. It scans the table in order, and any miss falls back to
 * application/octet-stream.
 */
#include "common/mime_types.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace zenlark {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 18> types{{
    {"css", "text/css; charset=utf-8"},
    {"gif", "image/gif"},
    {"html", "text/html; charset=utf-8"},
    {"ico", "image/x-icon"},
    {"jpeg", "image/jpeg"},
    {"jpg", "image/jpeg"},
    {"js", "text/javascript; charset=utf-8"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"mjs", "text/javascript; charset=utf-8"},
    {"png", "image/png"},
    {"svg", "image/svg+xml"},
    {"ttf", "font/ttf"},
    {"txt", "text/plain; charset=utf-8"},
    {"wasm", "application/wasm"},
    {"webp", "image/webp"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
}};

// Only 'A'–'Z' are folded. Sizes are compared first, so std::equal never reads past the end of
// right.
bool equal_ignoring_case(std::string_view left, std::string_view right) {
    auto const lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return left.size() == right.size() &&
           std::equal(left.begin(), left.end(), right.begin(),
                      [&lower](char a, char b) { return lower(a) == lower(b); });
}

} // namespace

std::string_view mime_type_for(std::string_view path) {
    // With no '/', find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is the
    // name.
    auto const name = path.substr(path.find_last_of('/') + 1);
    auto const dot = name.find_last_of('.');
    // A dot at position 0 is not taken as an extension, so "/.html" gets application/octet-stream.
    if (dot == std::string_view::npos || dot == 0)
        return "application/octet-stream";
    // A trailing dot leaves an empty extension, which matches no entry. "archive.tar.gz" yields
    // "gz", which is also not in the table.
    auto const extension = name.substr(dot + 1);
    for (auto const& [known, type] : types) {
        if (equal_ignoring_case(extension, known))
            return type;
    }
    return "application/octet-stream";
}

} // namespace zenlark
