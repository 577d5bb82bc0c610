/*
 * Decides which browser origins may call the server: a fixed set of app and local dev origins plus
 * the configured ones, matched as exact strings. preflight answers OPTIONS preflights for allowed
 * origins with the permitted methods and headers. decorate echoes an allowed Origin onto ordinary
 * responses.
 */
#include "http/cors.hpp"

namespace zenlark::http {

CorsPolicy::CorsPolicy(const std::set<std::string>& own_origins)
    : m_origins{"zenlark://app", "http://localhost:5173", "http://127.0.0.1:5173"} {
    for (const auto& origin : own_origins) {
        // An empty entry is skipped, so allows("") stays false.
        if (!origin.empty())
            m_origins.insert(origin);
    }
}

bool CorsPolicy::is_preflight(const Request& request) const {
    return request.method == "OPTIONS" && !request.header("Origin").empty() &&
           !request.header("Access-Control-Request-Method").empty();
}

Response CorsPolicy::preflight(const Request& request) const {
    auto origin = request.header("Origin");
    if (!allows(origin))
        return text_error(403, "Origin not allowed");
    Response response;
    response.status = 204;
    response.content_type.clear();
    // Echoes the request's own origin rather than a wildcard; Vary: Origin keeps caches from
    // serving one origin's answer to another.
    response.headers["Access-Control-Allow-Origin"] = origin;
    response.headers["Access-Control-Allow-Methods"] = "GET, POST, PUT, PATCH, DELETE, OPTIONS";
    response.headers["Access-Control-Allow-Headers"] =
        "Authorization, Content-Type, Accept, X-Runtime-Mode, X-Zenlark-Token";
    // Browsers may reuse this preflight answer for 600 seconds.
    response.headers["Access-Control-Max-Age"] = "600";
    response.headers["Vary"] = "Origin";
    return response;
}

void CorsPolicy::decorate(const Request& request, Response& response) const {
    auto origin = request.header("Origin");
    if (origin.empty() || !allows(origin))
        return;
    response.headers["Access-Control-Allow-Origin"] = origin;
    response.headers["Vary"] = "Origin";
}

} // namespace zenlark::http
