/*
 * Tests chat request parsing, model routing and upstream request building, each without a network.
 * The first test checks that a bad body becomes a 400 response naming the faulty member. The
 * second checks which provider and upstream model each route pick gives. The third checks the URL,
 * headers and body that `build_upstream_request` makes for each provider kind.
 */
#include "chat/request.hpp"

#include <gtest/gtest.h>

using namespace zenlark;

TEST(ChatRequest, ValidationNamesTheMember) {
    struct Case {
        std::string body;
        std::string text; // empty: accepted
    };
    // An empty `text` expects a `ChatRequest`. Any other value must appear somewhere in the 400
    // body, for example "messages[1]" when the second array element is the number 5.
    std::vector<Case> cases = {
        {R"({"model":"m","messages":[{"role":"user","content":"x"}]})", ""},
        {R"({"model":"m","messages":[{"role":"user","content":"x"}],"stream":true,
             "stream_options":{"include_usage":true},"tools":[]})",
         ""},
        {R"({"messages":[{"role":"user"}]})", "model"},
        {R"({"model":"","messages":[{"role":"user"}]})", "model"},
        {R"({"model":"m"})", "messages"},
        {R"({"model":"m","messages":{}})", "messages"},
        {R"({"model":"m","messages":[{"role":"robot"}]})", "messages[0].role"},
        {R"({"model":"m","messages":[{"role":"user"}, 5]})", "messages[1]"},
        {R"({"model":"m","messages":[{"role":"user"}],"stream":"yes"})", "stream"},
        {R"({"model":"m","messages":[{"role":"user"}],"tools":{}})", "tools"},
        {"[]", "JSON object"},
        {"{", "not valid JSON"},
    };
    for (const auto& c : cases) {
        auto result = chat::parse_chat_request(c.body);
        if (c.text.empty()) {
            EXPECT_TRUE(std::holds_alternative<chat::ChatRequest>(result)) << c.body;
        } else {
            // ASSERT rather than EXPECT, so the `std::get` below never runs on the wrong
            // alternative.
            ASSERT_TRUE(std::holds_alternative<http::Response>(result)) << c.body;
            const auto& response = std::get<http::Response>(result);
            EXPECT_EQ(response.status, 400) << c.body;
            EXPECT_NE(response.body.find(c.text), std::string::npos) << response.body;
        }
    }
}

TEST(ChatRouting, MostSpecificRouteWinsAndDefaultCatchesTheRest) {
    Settings settings;
    settings.providers["default"] = {"default", ProviderKind::OpenAi, "http://local/v1", ""};
    settings.providers["claude"] = {"claude", ProviderKind::Anthropic, "https://api.anthropic.com",
                                    "k"};
    settings.providers["big"] = {"big", ProviderKind::OpenAi, "http://big/v1", ""};
    // Routes are {pattern, provider, upstream model}, and an empty upstream model forwards the
    // client's name unchanged. "claude-opus-4" matches both wildcard routes but gets "big", even
    // though "claude-*" is listed first.
    settings.routes = {{"claude-*", "claude", ""},
                       {"claude-opus-*", "big", ""},
                       {"gpt-4o", "big", "gpt-4o-2024-08-06"}};
    struct Case {
        std::string model, provider, upstream_model;
    };
    // "gpt-4o-mini" doesn't match the exact "gpt-4o" route, so it falls to the "default" provider
    // with its own name.
    std::vector<Case> cases = {
        {"claude-sonnet-4", "claude", "claude-sonnet-4"},
        {"claude-opus-4", "big", "claude-opus-4"},
        {"gpt-4o", "big", "gpt-4o-2024-08-06"},
        {"gpt-4o-mini", "default", "gpt-4o-mini"},
    };
    for (const auto& c : cases) {
        auto route = resolve_route(settings, c.model);
        ASSERT_TRUE(route) << c.model;
        EXPECT_EQ(route->provider->name, c.provider) << c.model;
        EXPECT_EQ(route->upstream_model, c.upstream_model) << c.model;
    }
    // With no "default" provider, a model that matches no route resolves to nothing.
    settings.providers.erase("default");
    EXPECT_FALSE(resolve_route(settings, "llama3"));
}

TEST(ChatRouting, UpstreamRequestsCarryTheProvidersOwnCredentials) {
    Provider openai{"default", ProviderKind::OpenAi, "http://127.0.0.1:11434/v1/", "sk-up"};
    Provider anthropic{"claude", ProviderKind::Anthropic, "https://api.anthropic.com", "ak"};
    auto chat = std::get<chat::ChatRequest>(chat::parse_chat_request(
        R"({"model":"llama3","messages":[{"role":"user","content":"x"}],"stream":true})"));

    auto to_openai =
        std::get<chat::UpstreamRequest>(chat::build_upstream_request(chat, {&openai, "llama3.1"}));
    // The trailing slash of ".../v1/" is not doubled when "chat/completions" is joined on.
    EXPECT_EQ(to_openai.url, "http://127.0.0.1:11434/v1/chat/completions");
    EXPECT_EQ(to_openai.headers["Authorization"], "Bearer sk-up");
    auto body = nlohmann::json::parse(to_openai.body);
    EXPECT_EQ(body["model"], "llama3.1");
    // A streamed request gets `include_usage` turned on even though the client body never set
    // `stream_options`.
    EXPECT_EQ(body["stream_options"]["include_usage"], true);

    auto to_anthropic = std::get<chat::UpstreamRequest>(
        chat::build_upstream_request(chat, {&anthropic, "claude-x"}));
    // The Anthropic base has no "/v1", so the whole "/v1/messages" path is appended, and the key
    // goes in `x-api-key` instead of a bearer header.
    EXPECT_EQ(to_anthropic.url, "https://api.anthropic.com/v1/messages");
    EXPECT_EQ(to_anthropic.headers["x-api-key"], "ak");
    EXPECT_EQ(to_anthropic.headers.count("Authorization"), 0u);
}
