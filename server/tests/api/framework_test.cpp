// The HTTP framework over real sockets: envelope, authentication, tenancy,
// CORS, limits and the error texts, against the real binary.
#include "support/test_support.hpp"

#include <fstream>
#include <gtest/gtest.h>

using namespace zenlark::fixture;

namespace {

// One gateway process and two tenants, alpha and beta, are shared by every test in the suite.
// Updates made by one test stay visible to the tests after it.
class GatewayFramework : public ::testing::Test {
  protected:
    // The keys are created before the gateway starts, against the same data folder the process
    // then opens.
    static void SetUpTestSuite() {
        dir = new TempDir();
        key_a = GatewayProcess::create_key(dir->path(), "alpha", "a@example.com");
        key_b = GatewayProcess::create_key(dir->path(), "beta", "b@example.com");
        gateway = new GatewayProcess(dir->path());
    }
    static void TearDownTestSuite() {
        delete gateway;
        delete dir;
    }
    static inline TempDir* dir = nullptr;
    static inline GatewayProcess* gateway = nullptr;
    static inline std::string key_a, key_b;
};

// Each case sends one request. The expected status also chooses the envelope check: a JSON data
// object on 200, and non-empty plain text otherwise.
TEST_F(GatewayFramework, AuthenticationDecidesStatusAndEnvelope) {
    struct Case {
        std::string name, method, path, authorization;
        int status;
    };
    // The 404 without a key shows that an unknown path is reported before authentication. The 405
    // shows a known path with the wrong method.
    std::vector<Case> cases = {
        {"no key", "GET", "/tenants/current", "", 401},
        {"wrong scheme", "GET", "/tenants/current", "Basic abc", 401},
        {"unknown key", "GET", "/tenants/current", "Bearer zl_live_nottherealkey", 401},
        {"empty bearer", "GET", "/auth/session", "Bearer ", 401},
        {"valid key", "GET", "/tenants/current", "Bearer " + key_a, 200},
        {"session", "GET", "/auth/session", "Bearer " + key_a, 200},
        {"unknown path with a key", "GET", "/nothing/here", "Bearer " + key_a, 404},
        {"unknown path without key", "GET", "/nothing/here", "", 404},
        {"wrong method", "DELETE", "/tenants/current", "Bearer " + key_a, 405},
    };
    for (const auto& c : cases) {
        std::map<std::string, std::string> headers;
        // An empty authorization sends no header at all. That differs from "Bearer ", which sends
        // the scheme with an empty key.
        if (!c.authorization.empty())
            headers["Authorization"] = c.authorization;
        auto reply = gateway->request(c.method, c.path, headers);
        EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body;
        if (c.status == 200) {
            EXPECT_EQ(reply.header("content-type"), "application/json") << c.name;
            EXPECT_TRUE(reply.json().contains("data")) << c.name;
        } else {
            // rfind at position 0 checks that the type starts with text/plain, so a charset suffix
            // still passes.
            EXPECT_EQ(reply.header("content-type").rfind("text/plain", 0), 0u) << c.name;
            EXPECT_FALSE(reply.body.empty()) << c.name;
        }
    }
}

// The session for key_b must name the user created with it, and carry id, name and image members.
TEST_F(GatewayFramework, SessionNamesTheKeysUser) {
    auto reply = gateway->request("GET", "/auth/session", bearer(key_b));
    ASSERT_EQ(reply.status, 200);
    auto user = reply.json()["data"]["user"];
    EXPECT_EQ(user["email"], "b@example.com");
    EXPECT_TRUE(user.contains("id") && user.contains("name") && user.contains("image"));
}

// Beta's update must not reach alpha. After it, alpha still has no budget (null) and DLP off (0).
TEST_F(GatewayFramework, TenantKeysOnlySeeAndChangeTheirOwnTenant) {
    auto a = gateway->request("GET", "/tenants/current", bearer(key_a)).json()["data"];
    auto b = gateway->request("GET", "/tenants/current", bearer(key_b)).json()["data"];
    EXPECT_EQ(a["slug"], "alpha");
    EXPECT_EQ(b["slug"], "beta");

    auto put = gateway->request("PUT", "/tenants/current", bearer(key_b),
                                R"({"budget_monthly_usd": 42.5, "dlp_enabled": 1})");
    ASSERT_EQ(put.status, 200) << put.body;
    EXPECT_EQ(put.json()["data"]["budget_monthly_usd"], 42.5);
    EXPECT_EQ(put.json()["data"]["dlp_enabled"], 1);

    auto a_after = gateway->request("GET", "/tenants/current", bearer(key_a)).json()["data"];
    EXPECT_EQ(a_after["budget_monthly_usd"], nullptr);
    EXPECT_EQ(a_after["dlp_enabled"], 0);
}

// Each case checks both the status and that the reply body contains the given text. For a 400 that
// is the name of the offending member; for a 200 it is the stored value.
TEST_F(GatewayFramework, TenantUpdateValidatesEachMember) {
    struct Case {
        std::string body;
        int status;
        std::string text; // expected in the reply body
    };
    std::vector<Case> cases = {
        {"not json", 400, "not valid JSON"},
        {"[1,2]", 400, "JSON object"},
        {R"({"slug": "stolen"})", 400, "slug"},
        {R"({"plan": "enterprise"})", 400, "plan"},
        {R"({"dlp_enabled": 2})", 400, "dlp_enabled"},
        {R"({"budget_monthly_usd": -1})", 400, "budget_monthly_usd"},
        {R"({"budget_monthly_usd": "ten"})", 400, "budget_monthly_usd"},
        {R"({"dlp_policy": 5})", 400, "dlp_policy"},
        {R"({"name": ""})", 400, "name"},
        {R"({"dlp_enabled": true, "dlp_policy": "{\"action\":\"warn\",\"disabledRules\":[\"ssn\"]}"})",
         200, "disabledRules"},
        {R"({"budget_monthly_usd": null, "onboarded_at": "2025-01-05T10:00:00.000Z"})", 200,
         "2025-01-05T10:00:00.000Z"},
    };
    for (const auto& c : cases) {
        auto reply = gateway->request("PUT", "/tenants/current", bearer(key_a), c.body);
        EXPECT_EQ(reply.status, c.status) << c.body << " -> " << reply.body;
        EXPECT_NE(reply.body.find(c.text), std::string::npos) << c.body << " -> " << reply.body;
    }
    // A rejected update changes nothing.
    auto record = gateway->request("GET", "/tenants/current", bearer(key_a)).json()["data"];
    EXPECT_EQ(record["slug"], "alpha");
    EXPECT_EQ(record["dlp_enabled"], 1);
}

// Each origin is tried both as a preflight on the chat route and as a real authenticated request.
// The gateway's own port counts as an allowed origin.
TEST_F(GatewayFramework, CorsAnswersOnlyTheDocumentsOrigins) {
    struct Case {
        std::string origin;
        bool allowed;
    };
    std::vector<Case> cases = {
        {"zenlark://app", true},
        {"http://localhost:5173", true},
        {"http://127.0.0.1:5173", true},
        {"http://127.0.0.1:" + std::to_string(gateway->port()), true},
        {"https://evil.example", false},
        {"null", false},
    };
    for (const auto& c : cases) {
        auto preflight = gateway->request(
            "OPTIONS", "/v1/chat/completions",
            {{"Origin", c.origin},
             {"Access-Control-Request-Method", "POST"},
             {"Access-Control-Request-Headers", "authorization,content-type,x-runtime-mode"}});
        auto actual =
            gateway->request("GET", "/tenants/current",
                             {{"Origin", c.origin}, {"Authorization", "Bearer " + key_a}});
        if (c.allowed) {
            EXPECT_EQ(preflight.status, 204) << c.origin;
            EXPECT_EQ(preflight.header("access-control-allow-origin"), c.origin);
            auto allowed_headers = preflight.header("access-control-allow-headers");
            // The allowed-headers text only has to contain each name, in this case.
            for (auto name :
                 {"Authorization", "Content-Type", "Accept", "X-Runtime-Mode", "X-Zenlark-Token"})
                EXPECT_NE(allowed_headers.find(name), std::string::npos) << name;
            EXPECT_EQ(actual.header("access-control-allow-origin"), c.origin);
        } else {
            // A refused preflight gets 403 and no allow-origin header. The real request still gets
            // no allow-origin header either.
            EXPECT_EQ(preflight.status, 403) << c.origin;
            EXPECT_EQ(preflight.header("access-control-allow-origin"), "") << c.origin;
            EXPECT_EQ(actual.header("access-control-allow-origin"), "") << c.origin;
        }
    }
}

// A 9 MiB body gets 413 with a fixed text, and a 20000-byte header gets 431. A normal request
// afterwards must still get 200.
TEST_F(GatewayFramework, OversizedRequestsAreRefusedWithAText) {
    auto big_body = gateway->request("PUT", "/tenants/current", bearer(key_a),
                                     std::string(9 * 1024 * 1024, 'x'));
    EXPECT_EQ(big_body.status, 413);
    EXPECT_EQ(big_body.body, "Request body too large");

    auto big_header =
        gateway->request("GET", "/tenants/current", {{"X-Filler", std::string(20000, 'y')}});
    EXPECT_EQ(big_header.status, 431);

    // The server is still serving afterwards.
    EXPECT_EQ(gateway->request("GET", "/tenants/current", bearer(key_a)).status, 200);
}

// secret.txt sits in the data folder's parent, next to the ui folder, so each traversal case would
// reach it if a path escaped the ui folder.
TEST(GatewayStaticUi, ServesTheDocumentWithoutLeavingItsFolder) {
    TempDir dir;
    auto ui = dir.path() / "ui";
    std::filesystem::create_directories(ui / "assets");
    std::ofstream(ui / "index.html") << "<!doctype html><title>z</title>";
    std::ofstream(ui / "assets" / "app-1234.js") << "console.log(1)";
    std::ofstream(ui / "assets" / "app-1234.css") << "body{}";
    std::ofstream(dir.path() / "secret.txt") << "top secret";
    // The gateway keeps its database in a data subfolder and serves the ui folder given with --ui.
    GatewayProcess gateway(dir.path() / "data", {"--ui", ui.string()});

    struct Case {
        std::string target;
        int status;
        std::string content_type;
    };
    std::vector<Case> cases = {
        {"/", 200, "text/html; charset=utf-8"},
        {"/index.html", 200, "text/html; charset=utf-8"},
        {"/assets/app-1234.js", 200, "text/javascript; charset=utf-8"},
        {"/assets/app-1234.css", 200, "text/css; charset=utf-8"},
        {"/assets/missing.js", 404, ""},
        {"/../secret.txt", 404, ""},
        {"/assets/%2e%2e/%2e%2e/secret.txt", 404, ""},
        {"/assets/..%2f..%2fsecret.txt", 404, ""},
        {"/tenants/current", 401, ""}, // the API keeps its paths
    };
    for (const auto& c : cases) {
        auto reply = gateway.request("GET", c.target);
        EXPECT_EQ(reply.status, c.status) << c.target;
        // Whatever the status, no reply body may contain the secret text.
        EXPECT_EQ(reply.body.find("top secret"), std::string::npos) << c.target;
        // An empty content type means the header is not checked.
        if (!c.content_type.empty()) {
            EXPECT_EQ(reply.header("content-type"), c.content_type) << c.target;
        }
    }
}

// Creating two keys for the same tenant slug and email gives two different keys that both resolve
// to one user.
TEST(GatewayCommandLine, KeyCreateReusesTheTenantAndUser) {
    TempDir dir;
    auto first = GatewayProcess::create_key(dir.path(), "acme", "x@acme.test");
    auto second = GatewayProcess::create_key(dir.path(), "acme", "x@acme.test");
    EXPECT_NE(first, second);
    GatewayProcess gateway(dir.path());
    auto one = gateway.request("GET", "/auth/session", bearer(first)).json()["data"]["user"];
    auto two = gateway.request("GET", "/auth/session", bearer(second)).json()["data"]["user"];
    EXPECT_EQ(one["id"], two["id"]);
    // Keys are stored only as hashes: the text appears in no database file.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Searches each file in the data folder for the key text after its first eight characters.
        // A match anywhere fails the test.
        EXPECT_EQ(bytes.find(first.substr(8)), std::string::npos) << entry.path();
    }
}

} // namespace
