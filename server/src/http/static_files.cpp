/*
 * Maps a request path to a file under the static root and reads the whole file into a Response,
 * with a MIME type taken from the file name and a cache policy. Three checks guard the path: no
 * NUL byte, no ".." segment, and the canonical file (symlinks resolved) must lie under the
 * canonical root. Every refusal and every missing file answers the same 404.
 */
#include "http/static_files.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "common/mime_types.hpp"

namespace zenlark::http {

Response serve_static(const std::filesystem::path& root, const Request& request) {
    if (request.method != "GET" && request.method != "HEAD")
        return text_error(405, "Method not allowed");
    // "/assets/app.js" becomes "assets/app.js". Dropping the leading slash makes base / relative
    // append to base instead of replacing it with an absolute path.
    std::string relative = request.path == "/" ? "index.html" : request.path.substr(1);
    if (relative.find('\0') != std::string::npos)
        return text_error(404, "Not found");
    // Reject any ".." segment outright rather than trusting normalisation.
    for (const auto& part : std::filesystem::path(relative))
        if (part == "..")
            return text_error(404, "Not found");
    std::error_code error;
    // Canonicalising the root as well lets the prefix check below hold when root is relative or is
    // itself a symlink.
    auto base = std::filesystem::canonical(root, error);
    if (error)
        return text_error(404, "Not found");
    auto file = std::filesystem::canonical(base / relative, error);
    if (error || !std::filesystem::is_regular_file(file, error))
        return text_error(404, "Not found");
    // Compares whole path components, not characters, so root "/srv/ui" does not admit
    // "/srv/ui-old/x". end reaches base.end() only when every component of base starts file.
    auto [end, _] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
    if (end != base.end())
        return text_error(404, "Not found");

    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    Response response;
    response.content_type = std::string(mime_type_for(file.string()));
    response.body = content.str();
    // Vite fingerprints asset names, so they never change under one name.
    if (relative.rfind("assets/", 0) == 0)
        response.headers["Cache-Control"] = "public, max-age=31536000, immutable";
    else
        response.headers["Cache-Control"] = "no-cache";
    return response;
}

} // namespace zenlark::http
