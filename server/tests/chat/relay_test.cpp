// The chat relay over real HTTP against a scripted provider whose replies
// have an unexpected shape: every request is answered (502, or a stream that
// ends with an error event) and the process stays up.
#include "support/scripted_provider.hpp"
#include "support/test_support.hpp"

#include <fstream>
#include <gtest/gtest.h>

using namespace zenlark::fixture;
using json = nlohmann::json;

namespace {

// One scripted provider, temp directory and gateway process are shared by every test in the suite.
// They are created once and deleted once, so tests must script each reply they rely on.
class RelayShapes : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        provider = new ScriptedProvider();
        dir = new TempDir();
        // Both provider kinds point at the same scripted URL, so the test can feed malformed
        // OpenAI or Anthropic replies depending on the model prefix.
        std::ofstream(dir->path() / "settings.json") << json{
            {"providers",
             {{"openai", {{"kind", "openai"}, {"base_url", provider->url()}}},
              {"claude", {{"kind", "anthropic"}, {"base_url", provider->url()}}}}},
            {"routes",
             {{{"model", "gpt-*"}, {"provider", "openai"}},
              {{"model", "claude-*"},
               {"provider", "claude"}}}}}.dump();
        // The key is created in the data directory before the gateway starts.
        key = GatewayProcess::create_key(dir->path());
        gateway = new GatewayProcess(dir->path());
    }
    static void TearDownTestSuite() {
        // The gateway goes first, before the directory it reads and the provider it calls.
        delete gateway;
        delete dir;
        delete provider;
    }
    static HttpReply chat(const std::string& model, bool stream,
                          const json& messages = {{{"role", "user"}, {"content", "hi"}}}) {
        auto headers = bearer(key);
        headers["Content-Type"] = "application/json";
        json body = {{"model", model}, {"messages", messages}, {"stream", stream}};
        return gateway->request("POST", "/v1/chat/completions", headers, body.dump());
    }
    static inline ScriptedProvider* provider = nullptr;
    static inline TempDir* dir = nullptr;
    static inline GatewayProcess* gateway = nullptr;
    static inline std::string key;
};

// A blank line ends each SSE event, so every event gets "\n\n".
std::string sse(const std::vector<std::string>& events) {
    std::string out;
    for (const auto& event : events)
        out += event + "\n\n";
    return out;
}

TEST_F(RelayShapes, RepliesOfTheWrongShapeAreAnsweredEveryTime) {
    struct Case {
        std::string name, model;
        bool stream;
        std::string reply;
    };
    const std::string tool_call = R"({"index":0,"id":"c","type":"function",)"
                                  R"("function":{"name":"f","arguments":{"a":1}}})";
    std::vector<Case> cases = {
        {"choice not an object", "gpt-x", false, R"({"choices":[1]})"},
        {"arguments not text", "gpt-x", false,
         R"({"choices":[{"message":{"role":"assistant","content":null,"tool_calls":[)" + tool_call +
             "]}}]}"},
        {"prompt_tokens null", "gpt-x", false,
         R"({"choices":[{"message":{"content":"hi"}}],"usage":{"prompt_tokens":null}})"},
        {"streamed choice not an object", "gpt-x", true,
         sse({R"(data: {"choices":[1]})", "data: [DONE]"})},
        {"streamed arguments not text", "gpt-x", true,
         sse({R"(data: {"choices":[{"delta":{"tool_calls":[)" + tool_call + "]}}]}",
              "data: [DONE]"})},
        {"streamed prompt_tokens null", "gpt-x", true,
         sse({R"(data: {"choices":[{"delta":{"content":"hi"}}]})",
              R"(data: {"choices":[],"usage":{"prompt_tokens":null}})", "data: [DONE]"})},
        {"anthropic block not an object", "claude-x", false, R"({"content":[1]})"},
        {"anthropic tokens null", "claude-x", false,
         R"({"content":[{"type":"text","text":"hi"}],"usage":{"input_tokens":null}})"},
        {"anthropic streamed id not text", "claude-x", true,
         sse({R"(data: {"type":"message_start","message":{"id":1}})"})},
    };
    // A fault used to leave the disconnect watch pointing at a freed call:
    // the process died after a few such requests.
    constexpr int repeats = 50;
    // Every case is repeated 50 times, so a fault that damages the gateway only after several
    // requests still shows up.
    for (const auto& c : cases) {
        std::string unreadable =
            "The provider for model \"" + c.model + "\" sent a reply we could not read";
        for (int i = 0; i < repeats; ++i) {
            // The upstream status is 200, so the failure comes only from the body's shape.
            provider->script({200, c.reply});
            auto reply = chat(c.model, c.stream);
            if (!c.stream) {
                ASSERT_EQ(reply.status, 502) << c.name << ": " << reply.body;
                ASSERT_EQ(reply.body, unreadable) << c.name;
                continue;
            }
            ASSERT_EQ(reply.status, 200) << c.name;
            // A stream has already answered 200, so the error must arrive as the last data event.
            // The 6 skips the "data: " prefix.
            auto last = reply.body.rfind("data: ");
            ASSERT_NE(last, std::string::npos) << c.name;
            auto event = json::parse(reply.body.substr(last + 6));
            ASSERT_EQ(event["error"]["message"], unreadable) << c.name << ": " << reply.body;
        }
    }
    // After 450 faulty relays, a plain request must still succeed, which shows the process stayed
    // up.
    EXPECT_EQ(gateway->request("GET", "/tenants/current", bearer(key)).status, 200);
}

TEST_F(RelayShapes, AnthropicMessagePartsOfTheWrongShapeAre400NamingThePart) {
    struct Case {
        json messages;
        std::string text;
    };
    std::vector<Case> cases = {
        {json::parse(R"([{"role":"user","content":[1]}])"),
         "messages[0].content[0] must be an object"},
        {json::parse(R"([{"role":"user","content":"q"},{"role":"assistant","tool_calls":"zz"}])"),
         "messages[1].tool_calls must be a list"},
    };
    for (const auto& c : cases) {
        // Streaming and non-streaming requests alike must get a 400 naming the part, not a 200
        // stream that ends in an error.
        for (bool stream : {false, true}) {
            // In the second case the fault is in the second message, so the path reads
            // messages[1].
            auto reply = chat("claude-x", stream, c.messages);
            EXPECT_EQ(reply.status, 400) << c.text;
            EXPECT_EQ(reply.body, c.text);
        }
    }
    EXPECT_EQ(gateway->request("GET", "/tenants/current", bearer(key)).status, 200);
}

} // namespace
