#pragma once

#include "api/context.hpp"
#include "http/message.hpp"
#include "http/pending_reply.hpp"
#include "http/sink.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace zenlark::api {

enum class Access {
    Public, // no key needed (sign-in, the approval page)
    Tenant, // a valid API key; the handler sees ctx.principal
    Admin,  // a valid API key of one of the tenant's administrators
};

// What a plain or deferred handler answers: a response now, or one that
// completes later (the session awaits it without holding a worker).
using Reply = std::variant<http::Response, std::shared_ptr<http::PendingReply>>;

// Plain: a pure function from the request (and the store) to the response.
// Runs on a request worker and may block on the store.
using Handler = std::function<http::Response(const http::Request&, Context&)>;
// Deferred: starts work elsewhere (a run on the run queue) and returns at once
// with a pending reply, or answers now (not found, bad input).
using DeferredHandler = std::function<Reply(const http::Request&, Context&)>;
// Streaming: owns its reply and writes it to the sink as it comes, on the
// session's executor; blocking calls go to `blocking`.
using StreamHandler = std::function<boost::asio::awaitable<void>(
    const http::Request&, http::ResponseSink&, Context&, boost::asio::any_io_executor blocking)>;

struct Route {
    std::string method;
    std::vector<std::string> segments;
    Access access;
    std::variant<Handler, DeferredHandler, StreamHandler> handler;
    int literal_count = 0;

    bool streams() const { return std::holds_alternative<StreamHandler>(handler); }
};

// Maps method + path pattern ("/skills/{id}/versions") to handlers of three
// kinds. Literal segments win over {param} segments at the same position.
class Router {
  public:
    void add(std::string method, const std::string& pattern, Access access, Handler handler);
    void add_deferred(std::string method, const std::string& pattern, Access access,
                      DeferredHandler handler);
    void add_streaming(std::string method, const std::string& pattern, Access access,
                       StreamHandler handler);

    struct Match {
        const Route* route = nullptr; // null: no route takes this method and path
        bool path_known = false;      // some route has this path, with another method
    };
    // Finds the route and fills request.params. Touches no store: safe on an
    // I/O thread.
    Match match(http::Request& request) const;
    // 404 or 405 for a request no route takes.
    static http::Response unmatched(const Match& match);

    // Authenticates Tenant and Admin routes (setting ctx.principal) and checks
    // the role for Admin ones; the refusal to answer, or nothing. Blocks on the store: request
    // workers only.
    static std::optional<http::Response> admit(const Route& route, const http::Request& request,
                                               Context& context);

    // Matches, admits and runs a plain or deferred handler. Blocks on the
    // store: request workers only. Never throws: internal faults become 500
    // with a generic text (details go to the log). A streaming route is the
    // session's to run and answers 500 here.
    Reply dispatch(http::Request& request, Context& context) const;
    static Reply run(const Route& route, http::Request& request, Context& context);

    // One "METHOD /pattern" per route, in registration order: the contract the
    // interface's endpoint declarations are checked against.
    std::vector<std::string> table() const;

  private:
    void add_route(std::string method, const std::string& pattern, Access access,
                   decltype(Route::handler) handler);

    std::vector<Route> m_routes;
};

// The router with every area registered (see areas/areas.def).
Router make_router();

} // namespace zenlark::api
