// Data-loss rules enforced by the Gateway over real HTTP, against a scripted
// provider: every rule under every action on the prompt, the complete reply
// and the streamed reply (with the match cut across two chunks). The provider
// never sees redacted or blocked text, and the audit names rules, never data.
#include "support/scripted_provider.hpp"
#include "support/test_support.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <thread>

using namespace zenlark::fixture;
using json = nlohmann::json;

namespace {

struct Sample {
    std::string rule, secret;
};
const std::vector<Sample> samples = {
    {"email_pii", "jane.doe@example.com"},  {"ssn", "123-45-6789"},
    {"credit_card", "4111 1111 1111 1111"}, {"phone", "(555) 234-5678"},
    {"aws_key", "AKIAIOSFODNN7EXAMPLE"},    {"api_secret", "Bearer abcdefghijklmnop1234"},
};

std::string sse_chunk(const std::string& content) {
    return "data: " +
           json{{"id", "c1"},
                {"object", "chat.completion.chunk"},
                {"created", 1},
                {"model", "scripted"},
                {"choices", {{{"index", 0}, {"delta", {{"content", content}}}}}}}
               .dump() +
           "\n\n";
}

std::string stream_of(const std::vector<std::string>& pieces) {
    std::string body;
    for (const auto& piece : pieces)
        body += sse_chunk(piece);
    body +=
        "data: " +
        json{{"id", "c1"},
             {"object", "chat.completion.chunk"},
             {"created", 1},
             {"model", "scripted"},
             {"choices", {{{"index", 0}, {"delta", json::object()}, {"finish_reason", "stop"}}}}}
            .dump() +
        "\n\n";
    return body + "data: [DONE]\n\n";
}

// The content the client assembles from a streamed reply, and its error event.
struct Streamed {
    std::string content, error;
    bool done = false;
};
Streamed read_stream(const std::string& body) {
    Streamed out;
    size_t at = 0;
    while ((at = body.find("data: ", at)) != std::string::npos) {
        auto end = body.find("\n\n", at);
        auto data = body.substr(at + 6, end - at - 6);
        at = end;
        if (data == "[DONE]") {
            out.done = true;
            continue;
        }
        auto event = json::parse(data);
        if (event.contains("error"))
            out.error = event["error"]["message"];
        else if (event["choices"][0]["delta"].contains("content"))
            out.content += event["choices"][0]["delta"]["content"].get<std::string>();
    }
    return out;
}

class Dlp : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        provider = new ScriptedProvider();
        dir = new TempDir();
        std::ofstream(dir->path() / "settings.json") << json{
            {"providers", {{"scripted", {{"kind", "openai"}, {"base_url", provider->url()}}}}},
            {"routes",
             {{{"model", "gpt-*"},
               {"provider", "scripted"}}}}}.dump();
        key = GatewayProcess::create_key(dir->path());
        gateway = new GatewayProcess(dir->path());
    }
    static void TearDownTestSuite() {
        delete gateway;
        delete dir;
        delete provider;
    }
    static HttpReply call(const std::string& method, const std::string& target,
                          const std::string& body = {}) {
        auto headers = bearer(key);
        headers["Content-Type"] = "application/json";
        return gateway->request(method, target, headers, body);
    }
    static void set_policy(int enabled, const json& policy) {
        auto reply = call("PUT", "/tenants/current",
                          json{{"dlp_enabled", enabled}, {"dlp_policy", policy.dump()}}.dump());
        ASSERT_EQ(reply.status, 200) << reply.body;
    }
    static HttpReply chat(const std::string& prompt, bool stream) {
        return call("POST", "/v1/chat/completions",
                    json{{"model", "gpt-test"},
                         {"stream", stream},
                         {"messages", {{{"role", "user"}, {"content", prompt}}}}}
                        .dump());
    }
    static json audit() { return call("GET", "/tenants/current/audit?limit=1000").json()["data"]; }
    // A reply's enforcement is recorded with its usage, just after the
    // client has the reply's last byte.
    static json audit_of_size(size_t count) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        auto rows = audit();
        while (rows.size() < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            rows = audit();
        }
        return rows;
    }
    static std::string last_prompt_seen() {
        auto requests = provider->requests();
        return requests.empty() ? "" : requests.back()["messages"][0]["content"].get<std::string>();
    }

    static inline ScriptedProvider* provider = nullptr;
    static inline TempDir* dir = nullptr;
    static inline GatewayProcess* gateway = nullptr;
    static inline std::string key;
};

TEST_F(Dlp, EveryRuleUnderEveryActionOnPromptReplyAndStream) {
    for (const auto& action : {"warn", "redact", "block"}) {
        set_policy(1, {{"action", action}, {"disabledRules", json::array()}});
        for (const auto& sample : samples) {
            std::string text = "before " + sample.secret + " after";
            std::string redacted = "before [REDACTED:" + sample.rule + "] after";
            std::string expected = std::string(action) == "redact" ? redacted : text;
            std::string label = std::string(action) + " " + sample.rule;
            bool blocks = std::string(action) == "block";
            auto audited = audit().size();

            // The prompt.
            provider->script(ScriptedProvider::completion("fine", 3, 1));
            auto seen_before = provider->requests().size();
            auto prompt = chat(text, false);
            if (blocks) {
                EXPECT_EQ(prompt.status, 422) << label;
                EXPECT_NE(prompt.body.find(sample.rule), std::string::npos) << prompt.body;
                EXPECT_EQ(prompt.body.find(sample.secret), std::string::npos) << label;
                EXPECT_EQ(provider->requests().size(), seen_before) << label;
                EXPECT_EQ(chat("hi", false).status, 200); // takes the unused scripted reply
            } else {
                EXPECT_EQ(prompt.status, 200) << label << prompt.body;
                EXPECT_EQ(last_prompt_seen(), expected) << label;
            }

            // The complete reply.
            provider->script(ScriptedProvider::completion(text, 3, 5));
            auto reply = chat("hi", false);
            if (blocks) {
                EXPECT_EQ(reply.status, 422) << label;
                EXPECT_EQ(reply.body.find(sample.secret), std::string::npos) << label;
            } else {
                ASSERT_EQ(reply.status, 200) << label << reply.body;
                EXPECT_EQ(reply.json()["choices"][0]["message"]["content"], expected) << label;
            }

            // The streamed reply, the match cut in its middle.
            auto cut = sample.secret.size() / 2;
            provider->script({200, stream_of({"before " + sample.secret.substr(0, cut),
                                              sample.secret.substr(cut) + " after"})});
            auto streamed = chat("hi", true);
            ASSERT_EQ(streamed.status, 200) << label;
            auto got = read_stream(streamed.body);
            if (blocks) {
                EXPECT_NE(got.error.find(sample.rule), std::string::npos) << label;
                EXPECT_EQ(streamed.body.find(sample.secret.substr(cut)), std::string::npos)
                    << label;
                EXPECT_FALSE(got.done) << label;
            } else {
                EXPECT_EQ(got.content, expected) << label;
                EXPECT_TRUE(got.done) << label;
            }

            auto rows = audit_of_size(audited + 3);
            ASSERT_EQ(rows.size(), audited + 3) << label;
            for (size_t i = 0; i < 3; ++i) {
                EXPECT_EQ(rows[i]["rule"], sample.rule) << label;
                EXPECT_EQ(rows[i]["action"], action) << label;
                EXPECT_EQ(rows[i]["source"], "chat") << label;
            }
            EXPECT_EQ(rows[2]["direction"], "prompt") << label;
            EXPECT_EQ(rows[0]["direction"], "reply") << label;
        }
    }
    // The audit never holds matched data.
    auto everything = audit().dump();
    for (const auto& sample : samples)
        EXPECT_EQ(everything.find(sample.secret), std::string::npos) << sample.rule;
}

TEST_F(Dlp, ADisabledRuleOrDlpSwitchedOffLetsTextPass) {
    std::string text = "ssn 123-45-6789 mail jane.doe@example.com";
    struct Case {
        std::string name;
        int enabled;
        json policy;
        std::string expected;
    };
    std::vector<Case> cases = {
        {"ssn switched off",
         1,
         {{"action", "redact"}, {"disabledRules", {"ssn"}}},
         "ssn 123-45-6789 mail [REDACTED:email_pii]"},
        {"dlp off", 0, {{"action", "block"}, {"disabledRules", json::array()}}, text},
    };
    for (const auto& c : cases) {
        set_policy(c.enabled, c.policy);
        auto audited = audit().size();
        provider->script(ScriptedProvider::completion("fine", 3, 1));
        ASSERT_EQ(chat(text, false).status, 200) << c.name;
        EXPECT_EQ(last_prompt_seen(), c.expected) << c.name;
        provider->script({200, stream_of({text.substr(0, 9), text.substr(9)})});
        EXPECT_EQ(read_stream(chat("hi", true).body).content, c.expected) << c.name;
        EXPECT_EQ(audit_of_size(audited + 2).size(), audited + (c.enabled ? 2 : 0)) << c.name;
    }
}

} // namespace
