/*
 * Routes requests by splitting paths into segments and comparing them with registered patterns,
 * whose {name} segments match any non-empty segment. dispatch calls match, which picks the fitting
 * route with the most literal segments and binds its parameters into the request. It then calls
 * run, which authenticates through admit before calling the plain or deferred handler. Any
 * exception in those steps becomes a logged 500.
 */
#include "api/router.hpp"

#include "auth/authenticate.hpp"

#include <iostream>

namespace zenlark::api {

namespace {
std::vector<std::string> split_path(const std::string& path) {
    std::vector<std::string> segments;
    // Starting at 1 skips the leading slash: "/skills/42" gives skills and 42, and "/a//b" keeps
    // an empty middle segment.
    size_t start = 1;
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        segments.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    // "/skills/" and "/skills" are the same resource.
    while (segments.size() > 1 && segments.back().empty())
        segments.pop_back();
    // The root path "/" stays as one empty segment, because the loop above always keeps at least
    // one.
    return segments;
}

bool is_param(const std::string& segment) {
    // The size test makes "{}" a literal, not a parameter.
    return segment.size() > 2 && segment.front() == '{' && segment.back() == '}';
}

http::Response internal_error(const http::Request& request, const char* what) {
    std::cerr << "error: " << request.method << ' ' << request.path << ": " << what << std::endl;
    return http::text_error(500, "Internal server error");
}
} // namespace

void Router::add(std::string method, const std::string& pattern, Access access, Handler handler) {
    add_route(std::move(method), pattern, access, std::move(handler));
}

void Router::add_deferred(std::string method, const std::string& pattern, Access access,
                          DeferredHandler handler) {
    add_route(std::move(method), pattern, access, std::move(handler));
}

void Router::add_streaming(std::string method, const std::string& pattern, Access access,
                           StreamHandler handler) {
    add_route(std::move(method), pattern, access, std::move(handler));
}

void Router::add_route(std::string method, const std::string& pattern, Access access,
                       decltype(Route::handler) handler) {
    Route route{std::move(method), split_path(pattern), access, std::move(handler)};
    for (const auto& segment : route.segments)
        route.literal_count += is_param(segment) ? 0 : 1;
    m_routes.push_back(std::move(route));
}

std::vector<std::string> Router::table() const {
    std::vector<std::string> lines;
    for (const auto& route : m_routes) {
        std::string line = route.method + " ";
        for (const auto& segment : route.segments)
            line += "/" + segment;
        lines.push_back(std::move(line));
    }
    return lines;
}

Router::Match Router::match(http::Request& request) const {
    auto segments = split_path(request.path);
    Match found;
    for (const auto& route : m_routes) {
        if (route.segments.size() != segments.size())
            continue;
        bool fits = true;
        for (size_t i = 0; i < segments.size() && fits; ++i)
            fits = is_param(route.segments[i]) ? !segments[i].empty()
                                               : route.segments[i] == segments[i];
        if (!fits)
            continue;
        // A path fit is recorded before the method test, so a known path with another method
        // answers 405 rather than 404.
        found.path_known = true;
        if (route.method != request.method)
            continue;
        // On a tie the earlier registered route wins, since only a strictly larger count replaces
        // it; /skills/new beats /skills/{id} with 2 literals against 1.
        if (!found.route || route.literal_count > found.route->literal_count)
            found.route = &route;
    }
    if (!found.route)
        return found;

    // Params are rebuilt from the winning route only, so "{id}" over segment 42 sets params["id"]
    // to 42.
    request.params.clear();
    for (size_t i = 0; i < segments.size(); ++i) {
        const auto& segment = found.route->segments[i];
        if (is_param(segment))
            request.params[segment.substr(1, segment.size() - 2)] = segments[i];
    }
    return found;
}

http::Response Router::unmatched(const Match& match) {
    return match.path_known ? http::text_error(405, "Method not allowed")
                            : http::text_error(404, "Not found");
}

std::optional<http::Response> Router::admit(const Route& route, const http::Request& request,
                                            Context& context) {
    // Public routes skip authentication and leave principal unset; tenant-scoped handlers rely on
    // it being set.
    if (route.access == Access::Public)
        return std::nullopt;
    auto result = auth::authenticate(request, context.store);
    if (auto* refusal = std::get_if<http::Response>(&result))
        return *refusal;
    context.principal = std::get<auth::Principal>(result);
    // Admin routes also need the caller's current role from the store.
    if (route.access == Access::Admin && !is_admin(context))
        return admin_only();
    return std::nullopt;
}

Reply Router::dispatch(http::Request& request, Context& context) const {
    auto found = match(request);
    if (!found.route)
        return unmatched(found);
    return run(*found.route, request, context);
}

Reply Router::run(const Route& route, http::Request& request, Context& context) {
    try {
        if (auto refusal = admit(route, request, context))
            return *refusal;
        if (const auto* plain = std::get_if<Handler>(&route.handler))
            return (*plain)(request, context);
        if (const auto* deferred = std::get_if<DeferredHandler>(&route.handler))
            return (*deferred)(request, context);
        // A streaming handler cannot be answered as a Reply here, so it is logged and answered as
        // a 500.
        return internal_error(request, "a streaming route was dispatched as a plain one");
    } catch (const std::exception& error) {
        return internal_error(request, error.what());
    }
}

} // namespace zenlark::api
