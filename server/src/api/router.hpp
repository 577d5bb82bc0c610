#pragma once

#include "api/context.hpp"
#include "http/message.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zenlark::api {

enum class Access {
    Public, // no key needed (sign-in, the approval page)
    Tenant, // a valid API key; the handler sees ctx.principal
};

using Handler = std::function<http::Response(const http::Request&, Context&)>;

// Maps method + path pattern ("/skills/{id}/versions") to pure handlers.
// Literal segments win over {param} segments at the same position.
class Router {
  public:
    void add(std::string method, const std::string& pattern, Access access, Handler handler);

    // Matches, authenticates and runs the handler. Never throws: internal
    // faults become 500 with a generic text (details go to the log).
    http::Response dispatch(http::Request& request, Context& context) const;

    // True when some route has this path (any method); lets the server fall
    // back to static files only for paths the API does not own.
    bool owns_path(const std::string& path) const;

  private:
    struct Route {
        std::string method;
        std::vector<std::string> segments;
        Access access;
        Handler handler;
        int literal_count = 0;
    };
    std::vector<Route> m_routes;
};

// Checks "Authorization: Bearer <key>" against the store. Returns the caller
// or a 401 response.
std::variant<store::Principal, http::Response> authenticate(const http::Request& request,
                                                            store::Store& store);

// The router with every resource group registered (see api/groups.def).
Router make_router();

} // namespace zenlark::api
