#include "api/router.hpp"
#include "support/test_support.hpp"

#include <gtest/gtest.h>

using namespace zenlark;

TEST(Router, PicksLiteralSegmentsOverParametersAndFillsParams) {
    fixture::TempDir dir;
    store::Store store(dir.path());
    Settings settings;
    api::ServerInfo info;
    api::Router router;
    auto reply = [](const std::string& text) {
        return [text](const http::Request& request, api::Context&) {
            http::Response response;
            response.body = text + (request.param("id").empty() ? "" : ":" + request.param("id")) +
                            (request.param("run").empty() ? "" : ":" + request.param("run"));
            return response;
        };
    };
    router.add("GET", "/things/{id}", api::Access::Public, reply("get"));
    router.add("GET", "/things/export", api::Access::Public, reply("export"));
    router.add("POST", "/things/{id}/runs/{run}", api::Access::Public, reply("run"));
    router.add("GET", "/private", api::Access::Tenant, reply("private"));

    struct Case {
        std::string method, path;
        int status;
        std::string body;
    };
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
        http::Request request;
        request.method = c.method;
        request.path = c.path;
        api::Context context{store, settings, info, std::nullopt};
        auto response = router.dispatch(request, context);
        EXPECT_EQ(response.status, c.status) << c.method << ' ' << c.path;
        EXPECT_EQ(response.body, c.body) << c.method << ' ' << c.path;
    }
}

TEST(Router, AHandlerFaultBecomesAGeneric500) {
    fixture::TempDir dir;
    store::Store store(dir.path());
    Settings settings;
    api::ServerInfo info;
    api::Router router;
    router.add("GET", "/boom", api::Access::Public,
               [](const http::Request&, api::Context&) -> http::Response {
                   throw std::runtime_error("secret internals");
               });
    http::Request request;
    request.method = "GET";
    request.path = "/boom";
    api::Context context{store, settings, info, std::nullopt};
    auto response = router.dispatch(request, context);
    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(response.body.find("secret"), std::string::npos);
}
