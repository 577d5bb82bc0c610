/*
 * Builds a Router in process with a real store, settings and run queue over a temporary database,
 * and dispatches hand-made requests to it. The cases check route precedence, path parameters, the
 * status texts, how a thrown handler error is reported, how plain, deferred and streaming routes
 * are told apart, and the route table listing. RouterFixture::dispatch flattens each reply to an
 * http::Response, so a pending reply shows up as status 0.
 */
#include "api/router.hpp"
#include "runner/run_queue.hpp"
#include "support/test_support.hpp"

#include <gtest/gtest.h>

using namespace zenlark;

namespace {

// Members are built in declaration order, so the temporary folder exists before the store opens
// its database there. The store and settings exist before the run queue that refers to them.
struct RouterFixture {
    fixture::TempDir dir;
    store::Store store{zenlark::fixture::test_database(dir.path())};
    Settings settings;
    api::ServerInfo info;
    runner::RunQueue runs{store, settings, runner::RunKinds{}, 0};
    api::Router router;

    http::Response dispatch(const std::string& method, const std::string& path) {
        http::Request request;
        request.method = method;
        request.path = path;
        api::Context context{store, settings, info, runs, std::nullopt};
        auto reply = router.dispatch(request, context);
        auto* response = std::get_if<http::Response>(&reply);
        // A deferred route returns a PendingReply instead of a Response. That reply is turned into
        // status 0 with body "pending", so tests can tell it apart from every real status.
        return response ? *response : http::text_error(0, "pending");
    }
};

TEST(Router, PicksLiteralSegmentsOverParametersAndFillsParams) {
    RouterFixture f;
    // Builds a handler that answers its text, then ":id" and ":run" for each parameter that is
    // non-empty.
    auto reply = [](const std::string& text) {
        return [text](const http::Request& request, api::Context&) {
            http::Response response;
            response.body = text + (request.param("id").empty() ? "" : ":" + request.param("id")) +
                            (request.param("run").empty() ? "" : ":" + request.param("run"));
            return response;
        };
    };
    // The parameter route is added before the literal export route. The export case still gets
    // "export", so literal segments win whatever the order of registration.
    f.router.add("GET", "/things/{id}", api::Access::Public, reply("get"));
    f.router.add("GET", "/things/export", api::Access::Public, reply("export"));
    f.router.add("POST", "/things/{id}/runs/{run}", api::Access::Public, reply("run"));
    f.router.add("GET", "/private", api::Access::Tenant, reply("private"));

    struct Case {
        std::string method, path;
        int status;
        std::string body;
    };
    // A trailing slash still matches. An empty segment does not fill {id}, so "/things//runs/9" is
    // 404. A known path with another method is 405. A Tenant route without a key is 401 with the
    // key hint.
    std::vector<Case> cases = {
        {"GET", "/things/42", 200, "get:42"},
        {"GET", "/things/42/", 200, "get:42"},
        {"GET", "/things/export", 200, "export"},
        {"POST", "/things/7/runs/9", 200, "run:7:9"},
        {"PUT", "/things/42", 405, "Method not allowed"},
        {"GET", "/things", 404, "Not found"},
        {"GET", "/things//runs/9", 404, "Not found"},
        {"GET", "/private", 401, "Missing API key: send Authorization: Bearer <key>"},
    };
    for (const auto& c : cases) {
        auto response = f.dispatch(c.method, c.path);
        EXPECT_EQ(response.status, c.status) << c.method << ' ' << c.path;
        EXPECT_EQ(response.body, c.body) << c.method << ' ' << c.path;
    }
}

TEST(Router, AHandlerFaultBecomesAGeneric500) {
    RouterFixture f;
    f.router.add("GET", "/boom", api::Access::Public,
                 [](const http::Request&, api::Context&) -> http::Response {
                     // The exception text must not appear in the 500 body.
                     throw std::runtime_error("secret internals");
                 });
    auto response = f.dispatch("GET", "/boom");
    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(response.body.find("secret"), std::string::npos);
}

// Each route kind is found the same way; the session runs streaming routes
// itself, and a deferred route is still authenticated before its handler.
TEST(Router, TellsRouteKindsApartAndAdmitsDeferredRoutes) {
    RouterFixture f;
    // Both deferred routes return this same pointer, so the test can check that the dispatch reply
    // is that object.
    auto pending = std::make_shared<http::PendingReply>();
    f.router.add_deferred(
        "POST", "/jobs/{id}/run", api::Access::Tenant,
        [&](const http::Request&, api::Context&) -> api::Reply { return pending; });
    f.router.add_deferred(
        "POST", "/jobs/{id}/try", api::Access::Public,
        [&](const http::Request&, api::Context&) -> api::Reply { return pending; });
    f.router.add_streaming(
        "POST", "/v1/stream", api::Access::Public,
        [](const http::Request&, http::ResponseSink&, api::Context&,
           boost::asio::any_io_executor) -> boost::asio::awaitable<void> { co_return; });

    http::Request request;
    request.method = "POST";
    request.path = "/v1/stream";
    auto match = f.router.match(request);
    ASSERT_TRUE(match.route);
    EXPECT_TRUE(match.route->streams());
    // A streaming route dispatched as a plain one is a bug, not a reply.
    EXPECT_EQ(f.dispatch("POST", "/v1/stream").status, 500);

    // The Tenant deferred route is refused with 401 before its handler can return the pending
    // reply.
    EXPECT_EQ(f.dispatch("POST", "/jobs/1/run").status, 401);
    request.path = "/jobs/1/try";
    api::Context context{f.store, f.settings, f.info, f.runs, std::nullopt};
    // The Public deferred route passes through, and dispatch returns its PendingReply unchanged.
    auto reply = f.router.dispatch(request, context);
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<http::PendingReply>>(reply));
    EXPECT_EQ(std::get<std::shared_ptr<http::PendingReply>>(reply), pending);
    EXPECT_FALSE(f.router.match(request).route->streams());
}

TEST(Router, TableListsEveryRouteAsMethodAndPattern) {
    api::Router router;
    auto none = [](const http::Request&, api::Context&) { return http::Response{}; };
    router.add("GET", "/things/{id}", api::Access::Public, none);
    router.add("POST", "/things/{id}/runs/", api::Access::Tenant, none);
    // The table keeps registration order and drops the trailing slash of the second pattern.
    EXPECT_EQ(router.table(),
              (std::vector<std::string>{"GET /things/{id}", "POST /things/{id}/runs"}));
}

} // namespace
