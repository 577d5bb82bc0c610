/*
 * Tests that OpenAI-style chat JSON turns into Anthropic Messages requests, and that Anthropic
 * replies and stream events turn back into chat completions. Each conversion reports bad input
 * through a ShapeReader. The test then checks that fault() is empty, or that it names the first
 * part with the wrong shape. The streaming test feeds events one by one into
 * AnthropicStreamTranslator. It then reads the produced text back through SseParser, so the check
 * covers the real SSE wire format and not internal objects.
 */
#include "chat/anthropic.hpp"

#include <gtest/gtest.h>

using namespace zenlark::chat;
using json = nlohmann::json;

// Two system messages collapse into the "system" field, joined by a blank line. A "stop" string
// becomes a one-element stop_sequences array, and tool_choice "required" becomes {"type":"any"}.
// Of the five remaining turns, the two tool results merge with the final user turn, which leaves
// three messages.
TEST(AnthropicRequest, MapsRolesToolsAndLimits) {
    auto openai = json::parse(R"({
      "model": "claude-x", "stream": true, "max_tokens": 300, "temperature": 0.2, "stop": "END",
      "messages": [
        {"role": "system", "content": "Be brief."},
        {"role": "system", "content": [{"type": "text", "text": "Use metric."}]},
        {"role": "user", "content": "Weather?"},
        {"role": "assistant", "content": null, "tool_calls": [
          {"id": "c1", "type": "function", "function": {"name": "w", "arguments": "{\"city\":\"Oslo\"}"}},
          {"id": "c2", "type": "function", "function": {"name": "w", "arguments": "not json"}}]},
        {"role": "tool", "tool_call_id": "c1", "content": "Sunny"},
        {"role": "tool", "tool_call_id": "c2", "content": "Rain"},
        {"role": "user", "content": "Thanks"}
      ],
      "tools": [{"type": "function", "function": {"name": "w", "description": "weather",
                 "parameters": {"type": "object", "properties": {"city": {"type": "string"}}}}},
                {"type": "function", "function": {"name": "now"}}],
      "tool_choice": "required"
    })");
    ShapeReader shape;
    // The second argument replaces the client's "claude-x" as the model sent upstream.
    auto request = to_messages_request(openai, "claude-upstream", shape);
    // The streamed message is only evaluated when the expectation fails, which is exactly when
    // fault() holds a value, so the dereference has something to read.
    EXPECT_FALSE(shape.fault()) << *shape.fault();
    EXPECT_EQ(request["model"], "claude-upstream");
    EXPECT_EQ(request["system"], "Be brief.\n\nUse metric.");
    EXPECT_EQ(request["max_tokens"], 300);
    EXPECT_EQ(request["temperature"], 0.2);
    EXPECT_EQ(request["stop_sequences"], json::array({"END"}));
    EXPECT_EQ(request["stream"], true);
    EXPECT_EQ(request["tool_choice"], json({{"type", "any"}}));
    EXPECT_EQ(request["tools"][1]["input_schema"]["type"], "object"); // filled in when absent

    const auto& messages = request["messages"];
    // Seven input messages minus two system turns leave user, assistant, tool, tool, user. The
    // last three fold into one, so the count is 3.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[1]["role"], "assistant");
    EXPECT_EQ(messages[1]["content"][0]["input"], json({{"city", "Oslo"}}));
    EXPECT_EQ(messages[1]["content"][1]["input"], json::object()); // unparsable arguments
    // Consecutive tool results and the next user turn share one user message,
    // since the Messages API wants the roles to alternate.
    EXPECT_EQ(messages[2]["role"], "user");
    // Two tool_result blocks come first in their original order (c1 then c2), followed by the
    // "Thanks" text block.
    ASSERT_EQ(messages[2]["content"].size(), 3u);
    EXPECT_EQ(messages[2]["content"][1]["tool_use_id"], "c2");
    EXPECT_EQ(messages[2]["content"][2]["text"], "Thanks");
}

// The tool_use input object is serialized back into an arguments string, and stop_reason
// "tool_use" maps to "tool_calls". total_tokens is 10 + 4 = 14. The model field comes from the
// argument, not from the upstream message.
TEST(AnthropicReply, BecomesAChatCompletion) {
    auto message = json::parse(R"({"id": "msg_1", "content": [
        {"type": "text", "text": "Let me look."},
        {"type": "tool_use", "id": "t1", "name": "w", "input": {"city": "Oslo"}}],
      "stop_reason": "tool_use", "usage": {"input_tokens": 10, "output_tokens": 4}})");
    ShapeReader shape;
    // Dumping and reparsing checks the serialized form that a client would actually receive.
    auto completion = json::parse(to_chat_completion(message, "claude-x", shape).dump());
    EXPECT_FALSE(shape.fault());
    const auto& choice = completion["choices"][0];
    EXPECT_EQ(choice["message"]["content"], "Let me look.");
    EXPECT_EQ(choice["message"]["tool_calls"][0]["function"]["arguments"], "{\"city\":\"Oslo\"}");
    EXPECT_EQ(choice["finish_reason"], "tool_calls");
    EXPECT_EQ(completion["usage"]["total_tokens"], 14);
    EXPECT_EQ(completion["model"], "claude-x");
}

TEST(AnthropicStream, TranslatesTextAndToolCallEvents) {
    std::vector<std::pair<std::string, std::string>> upstream = {
        {"message_start",
         R"({"type":"message_start","message":{"id":"m1","usage":{"input_tokens":9}}})"},
        {"content_block_start",
         R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":""}})"},
        {"content_block_delta",
         R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"Hi"}})"},
        {"content_block_start",
         R"({"type":"content_block_start","index":1,"content_block":{"type":"tool_use","id":"t1","name":"w","input":{}}})"},
        {"content_block_delta",
         R"({"type":"content_block_delta","index":1,"delta":{"type":"input_json_delta","partial_json":"{\"ci"}})"},
        {"content_block_delta",
         R"({"type":"content_block_delta","index":1,"delta":{"type":"input_json_delta","partial_json":"ty\":1}"}})"},
        {"ping", R"({"type":"ping"})"},
        {"message_delta",
         R"({"type":"message_delta","delta":{"stop_reason":"tool_use"},"usage":{"output_tokens":7}})"},
        {"message_stop", R"({"type":"message_stop"})"},
    };
    AnthropicStreamTranslator translator("claude-x", true);
    SseParser parser;
    std::string out;
    for (const auto& [event, data] : upstream)
        out += translator.translate(SseEvent{event, data, ""});
    EXPECT_TRUE(translator.finished());
    EXPECT_EQ(translator.usage().prompt_tokens, 9);
    EXPECT_EQ(translator.usage().completion_tokens, 7);

    std::vector<json> chunks;
    bool done = false;
    for (const auto& event : parser.feed(out)) {
        if (event.data == "[DONE]")
            done = true;
        else
            chunks.push_back(json::parse(event.data));
    }
    ASSERT_TRUE(done);
    // Expected chunks: role, "Hi", tool call start, two argument pieces, finish_reason, then
    // usage. The text block start and the ping add nothing.
    ASSERT_EQ(chunks.size(), 7u);
    EXPECT_EQ(chunks[0]["choices"][0]["delta"]["role"], "assistant");
    EXPECT_EQ(chunks[1]["choices"][0]["delta"]["content"], "Hi");
    auto first_call = chunks[2]["choices"][0]["delta"]["tool_calls"][0];
    // The tool call index is 0 even though its Anthropic content block is 1, because tool calls
    // are numbered separately from content blocks.
    EXPECT_EQ(first_call["index"], 0);
    EXPECT_EQ(first_call["id"], "t1");
    EXPECT_EQ(first_call["function"]["name"], "w");
    EXPECT_EQ(chunks[3]["choices"][0]["delta"]["tool_calls"][0]["function"]["arguments"], "{\"ci");
    EXPECT_EQ(chunks[5]["choices"][0]["finish_reason"], "tool_calls");
    EXPECT_TRUE(chunks[6]["choices"].empty());
    // Prompt tokens come from message_start and completion tokens from message_delta: 9 + 7 = 16.
    EXPECT_EQ(chunks[6]["usage"]["total_tokens"], 16);
    EXPECT_EQ(chunks[0]["id"], "chatcmpl-m1");
}

// Each fault names the exact JSON path of the offending part, so a client can find which message
// broke.
TEST(AnthropicRequest, NamesTheFirstMessagePartOfTheWrongShape) {
    struct Case {
        std::string message, fault;
    };
    std::vector<Case> cases = {
        {R"({"role":"user","content":[1]})", "messages[0].content[0] must be an object"},
        {R"({"role":"user","content":7})", "messages[0].content must be text or a list of parts"},
        {R"({"role":"user","content":[{"type":"text","text":{}}]})",
         "messages[0].content[0].text must be text"},
        {R"({"role":"assistant","tool_calls":"zz"})", "messages[0].tool_calls must be a list"},
        {R"({"role":"assistant","tool_calls":[{"function":{"arguments":{}}}]})",
         "messages[0].tool_calls[0].function.arguments must be text"},
        {R"({"role":"tool","tool_call_id":5,"content":"x"})",
         "messages[0].tool_call_id must be text"},
    };
    for (const auto& c : cases) {
        ShapeReader shape;
        // Each bad message is the only entry, so every expected path starts at messages[0]. The
        // request itself is discarded.
        to_messages_request(json::parse(R"({"messages":[)" + c.message + "]}"), "m", shape);
        ASSERT_TRUE(shape.fault()) << c.message;
        EXPECT_EQ(*shape.fault(), c.fault);
    }
}
