#include "api/router.hpp"

#include <iostream>

namespace zenlark::api {

#define API_GROUP(name) void register_##name(Router&);
#include "api/groups.def"
#undef API_GROUP

Router make_router() {
    Router router;
#define API_GROUP(name) register_##name(router);
#include "api/groups.def"
#undef API_GROUP
    return router;
}

namespace {
std::vector<std::string> split_path(const std::string& path) {
    std::vector<std::string> segments;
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
    return segments;
}

bool is_param(const std::string& segment) {
    return segment.size() > 2 && segment.front() == '{' && segment.back() == '}';
}
} // namespace

void Router::add(std::string method, const std::string& pattern, Access access, Handler handler) {
    Route route{std::move(method), split_path(pattern), access, std::move(handler)};
    for (const auto& segment : route.segments)
        route.literal_count += is_param(segment) ? 0 : 1;
    m_routes.push_back(std::move(route));
}

std::variant<store::Principal, http::Response> authenticate(const http::Request& request,
                                                            store::Store& store) {
    auto header = request.header("Authorization");
    constexpr std::string_view scheme = "Bearer ";
    if (header.size() <= scheme.size() || header.compare(0, scheme.size(), scheme) != 0)
        return http::text_error(401, "Missing API key: send Authorization: Bearer <key>");
    auto key = header.substr(scheme.size());
    auto principal = store.read([&](store::Database& db) { return store::find_api_key(db, key); });
    if (!principal)
        return http::text_error(401, "Invalid API key");
    return *principal;
}

bool Router::owns_path(const std::string& path) const {
    auto segments = split_path(path);
    for (const auto& route : m_routes) {
        if (route.segments.size() != segments.size())
            continue;
        bool match = true;
        for (size_t i = 0; i < segments.size() && match; ++i)
            match = is_param(route.segments[i]) || route.segments[i] == segments[i];
        if (match)
            return true;
    }
    return false;
}

http::Response Router::dispatch(http::Request& request, Context& context) const {
    auto segments = split_path(request.path);
    const Route* best = nullptr;
    bool path_matched = false;
    for (const auto& route : m_routes) {
        if (route.segments.size() != segments.size())
            continue;
        bool match = true;
        for (size_t i = 0; i < segments.size() && match; ++i)
            match = is_param(route.segments[i]) ? !segments[i].empty()
                                                : route.segments[i] == segments[i];
        if (!match)
            continue;
        path_matched = true;
        if (route.method != request.method)
            continue;
        if (!best || route.literal_count > best->literal_count)
            best = &route;
    }
    if (!best)
        return path_matched ? http::text_error(405, "Method not allowed")
                            : http::text_error(404, "Not found");

    request.params.clear();
    for (size_t i = 0; i < segments.size(); ++i) {
        const auto& segment = best->segments[i];
        if (is_param(segment))
            request.params[segment.substr(1, segment.size() - 2)] = segments[i];
    }

    try {
        if (best->access == Access::Tenant) {
            auto result = authenticate(request, context.store);
            if (auto* failure = std::get_if<http::Response>(&result))
                return *failure;
            context.principal = std::get<store::Principal>(result);
        }
        return best->handler(request, context);
    } catch (const std::exception& error) {
        std::cerr << "error: " << request.method << ' ' << request.path << ": " << error.what()
                  << std::endl;
        return http::text_error(500, "Internal server error");
    }
}

} // namespace zenlark::api
