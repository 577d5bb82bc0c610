#include "http/static_files.hpp"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

namespace zenlark::http {

std::string mime_type(const std::filesystem::path& file) {
    static const std::map<std::string, std::string> types = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".map", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".ico", "image/x-icon"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
        {".ttf", "font/ttf"},
        {".txt", "text/plain; charset=utf-8"},
        {".wasm", "application/wasm"},
    };
    auto it = types.find(file.extension().string());
    return it == types.end() ? "application/octet-stream" : it->second;
}

Response serve_static(const std::filesystem::path& root, const Request& request) {
    if (request.method != "GET" && request.method != "HEAD")
        return text_error(405, "Method not allowed");
    std::string relative = request.path == "/" ? "index.html" : request.path.substr(1);
    if (relative.find('\0') != std::string::npos)
        return text_error(404, "Not found");
    // Reject any ".." segment outright rather than trusting normalisation.
    for (const auto& part : std::filesystem::path(relative))
        if (part == "..")
            return text_error(404, "Not found");
    std::error_code error;
    auto base = std::filesystem::canonical(root, error);
    if (error)
        return text_error(404, "Not found");
    auto file = std::filesystem::canonical(base / relative, error);
    if (error || !std::filesystem::is_regular_file(file, error))
        return text_error(404, "Not found");
    auto [end, _] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
    if (end != base.end())
        return text_error(404, "Not found");

    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    Response response;
    response.content_type = mime_type(file);
    response.body = content.str();
    // Vite fingerprints asset names, so they never change under one name.
    if (relative.rfind("assets/", 0) == 0)
        response.headers["Cache-Control"] = "public, max-age=31536000, immutable";
    else
        response.headers["Cache-Control"] = "no-cache";
    return response;
}

} // namespace zenlark::http
