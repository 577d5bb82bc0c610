// Request bodies that nest deeper than the Gateway accepts are refused where
// they are parsed, on every route that reads a JSON body, and the process
// goes on answering.
#include "support/test_support.hpp"
#include "util/json.hpp"

#include <gtest/gtest.h>

using namespace zenlark::fixture;
using json = nlohmann::json;

namespace {

// Gives depth levels of array nesting. For example, nested(2) is "[[]]", which nests 2 deep.
std::string nested(size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(JsonDepth, CountsOnlyBracketsOutsideStrings) {
    struct Case {
        std::string text;
        size_t limit;
        bool too_deep;
    };
    // A depth equal to the limit passes and one level more fails. In the object case, {, { and [
    // make depth 3.
    std::vector<Case> cases = {
        {nested(64), 64, false},
        {nested(65), 64, true},
        {R"({"a":{"b":[1]}})", 3, false},
        {R"({"a":{"b":[1]}})", 2, true},
        {R"(["[[[[", "{{{{"])", 1, false},
        {R"(["\"[[[[", "\\", [[]]])", 3, false},
        {R"(["\"[[[[", "\\", [[]]])", 2, true},
        {"]]]]" + nested(2), 2, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zenlark::util::nests_deeper_than(c.text, c.limit), c.too_deep) << c.text;
}

// One gateway and one key are shared by both tests in the suite.
class DeepBodies : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir = new TempDir();
        key = GatewayProcess::create_key(dir->path());
        gateway = new GatewayProcess(dir->path());
    }
    static void TearDownTestSuite() {
        delete gateway;
        delete dir;
    }
    // Expects 201 and returns the created record's data member for later ids.
    static json create(const std::string& path, const json& body) {
        auto reply = post("POST", path, body.dump());
        EXPECT_EQ(reply.status, 201) << path << ": " << reply.body;
        return reply.json()["data"];
    }
    // Named post but sends any method, always with the suite's key and a JSON content type.
    static HttpReply post(const std::string& method, const std::string& path,
                          const std::string& body) {
        auto headers = bearer(key);
        headers["Content-Type"] = "application/json";
        return gateway->request(method, path, headers, body);
    }
    static inline TempDir* dir = nullptr;
    static inline GatewayProcess* gateway = nullptr;
    static inline std::string key;
};

// Creates one of each resource first, so the routes that take an id address real records. It also
// activates the assistant before its run and webhook routes are sent deep bodies.
TEST_F(DeepBodies, AreRefusedOnEveryRouteThatReadsJson) {
    auto skill = create("/skills", {{"name", "S"}, {"slug", "deep-s"}, {"systemPrompt", "p"}});
    auto assistant =
        create("/assistants", {{"name", "A"}, {"systemPrompt", "p"}, {"triggerType", "webhook"}});
    auto automation = create("/automations", {{"name", "M"},
                                              {"systemPrompt", "p"},
                                              {"scheduleCron", "0 7 * * *"},
                                              {"scheduleTimezone", "UTC"}});
    auto tool =
        create("/tools", {{"name", "T"}, {"toolType", "github"}, {"config", json::object()}});
    std::string assistant_id = assistant["id"], skill_id = skill["id"];
    ASSERT_EQ(post("POST", "/assistants/" + assistant_id + "/activate", "").status, 200);

    // Deep enough to overflow a worker's or the I/O thread's stack if walked.
    auto deep = nested(100000);
    struct Case {
        std::string method, path, body;
    };
    std::vector<Case> cases = {
        {"POST", "/tools", R"({"name":"T","toolType":"github","config":{"x":)" + deep + "}}"},
        {"PUT", "/tools/" + tool["id"].get<std::string>(), R"({"config":{"x":)" + deep + "}}"},
        {"POST", "/skills", R"({"name":"S","slug":"deep-t","parameters":)" + deep + "}"},
        {"PUT", "/skills/" + skill_id, R"({"exampleInputs":)" + deep + "}"},
        {"POST", "/skills/" + skill_id + "/versions",
         R"({"systemPrompt":"p","parameters":)" + deep + "}"},
        {"POST", "/assistants",
         R"({"name":"A","systemPrompt":"p","triggerConfig":{"x":)" + deep + "}}"},
        {"PUT", "/assistants/" + assistant_id, R"({"triggerConfig":{"x":)" + deep + "}}"},
        {"POST", "/assistants/" + assistant_id + "/run", R"({"input":)" + deep + "}"},
        {"POST", "/webhooks/assistant/" + assistant_id, R"({"input":)" + deep + "}"},
        {"POST", "/automations", R"({"name":"M","systemPrompt":"p","channels":)" + deep + "}"},
        {"PUT", "/automations/" + automation["id"].get<std::string>(),
         R"({"channels":)" + deep + "}"},
        {"PUT", "/tenants/current", R"({"dlp_policy":{"x":)" + deep + "}}"},
        {"POST", "/marketplace/mcp/github/install", R"({"other":)" + deep + "}"},
        {"POST", "/auth/device/start", R"({"clientName":"c","x":)" + deep + "}"},
        {"POST", "/auth/device/poll", R"({"device_code":"c","x":)" + deep + "}"},
        {"POST", "/v1/chat/completions",
         R"({"model":"m","messages":[{"role":"user","content":)" + deep + "}]}"},
        {"POST", "/v1/chat/completions",
         R"({"model":"m","messages":[{"role":"user","content":"hi"}],"extra":)" + deep + "}"},
    };
    for (const auto& c : cases) {
        auto reply = post(c.method, c.path, c.body);
        // Every route must answer 400 with exactly the same text. That shows the refusal comes
        // from the shared parsing step rather than from each handler.
        EXPECT_EQ(reply.status, 400) << c.method << ' ' << c.path << ": " << reply.body;
        EXPECT_EQ(reply.body, "JSON nested too deeply") << c.method << ' ' << c.path;
    }
    // A plain request after all refusals must still succeed.
    EXPECT_EQ(post("GET", "/tenants/current", "").status, 200);
}

TEST_F(DeepBodies, AcceptTheDeepestAllowedDocument) {
    // The body object is the first level.
    auto body = R"({"dlp_policy":{"x":)" + nested(zenlark::util::max_json_depth - 2) + "}}";
    EXPECT_EQ(post("PUT", "/tenants/current", body).status, 200);
    // One more array makes 65 levels and is refused.
    body = R"({"dlp_policy":{"x":)" + nested(zenlark::util::max_json_depth - 1) + "}}";
    EXPECT_EQ(post("PUT", "/tenants/current", body).body, "JSON nested too deeply");
}

} // namespace
