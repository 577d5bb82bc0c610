#include "chat/anthropic.hpp"

#include <chrono>

namespace zenlark::chat {

using json = nlohmann::json;
using ordered = nlohmann::ordered_json;

namespace {

int64_t now_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// OpenAI content is a text or a list of parts; Anthropic wants blocks.
json content_blocks(const json& content) {
    json blocks = json::array();
    if (content.is_string()) {
        if (!content.get<std::string>().empty())
            blocks.push_back({{"type", "text"}, {"text", content}});
        return blocks;
    }
    if (!content.is_array())
        return blocks;
    for (const auto& part : content) {
        auto type = part.value("type", "");
        if (type == "text") {
            blocks.push_back({{"type", "text"}, {"text", part.value("text", "")}});
        } else if (type == "image_url") {
            std::string url = part.contains("image_url") && part["image_url"].is_object()
                                  ? part["image_url"].value("url", "")
                                  : part.value("image_url", "");
            // data:<media type>;base64,<data>
            if (url.rfind("data:", 0) == 0 && url.find(";base64,") != std::string::npos) {
                auto semicolon = url.find(";base64,");
                blocks.push_back({{"type", "image"},
                                  {"source",
                                   {{"type", "base64"},
                                    {"media_type", url.substr(5, semicolon - 5)},
                                    {"data", url.substr(semicolon + 8)}}}});
            } else {
                blocks.push_back({{"type", "image"}, {"source", {{"type", "url"}, {"url", url}}}});
            }
        }
    }
    return blocks;
}

std::string plain_text(const json& content) {
    if (content.is_string())
        return content;
    std::string text;
    if (content.is_array()) {
        for (const auto& part : content) {
            if (part.value("type", "") == "text") {
                if (!text.empty())
                    text += "\n";
                text += part.value("text", "");
            }
        }
    }
    return text;
}

// Anthropic requires alternating roles; consecutive turns of one role merge.
void append_turn(json& messages, const std::string& role, json blocks) {
    if (blocks.empty())
        return;
    if (!messages.empty() && messages.back()["role"] == role) {
        for (auto& block : blocks)
            messages.back()["content"].push_back(std::move(block));
        return;
    }
    messages.push_back({{"role", role}, {"content", std::move(blocks)}});
}

} // namespace

namespace {
std::string finish_reason_from_stop(const std::string& stop_reason) {
    if (stop_reason == "max_tokens")
        return "length";
    if (stop_reason == "tool_use")
        return "tool_calls";
    return "stop"; // end_turn, stop_sequence, pause_turn
}
} // namespace

json to_messages_request(const json& openai, const std::string& upstream_model) {
    json request = {{"model", upstream_model}};
    std::string system;
    json messages = json::array();
    for (const auto& message : openai["messages"]) {
        auto role = message.value("role", "");
        const json content = message.contains("content") ? message["content"] : json(nullptr);
        if (role == "system" || role == "developer") {
            if (!system.empty())
                system += "\n\n";
            system += plain_text(content);
        } else if (role == "user") {
            append_turn(messages, "user", content_blocks(content));
        } else if (role == "assistant") {
            json blocks = content_blocks(content);
            for (const auto& call : message.value("tool_calls", json::array())) {
                const auto& function = call.value("function", json::object());
                auto input = json::parse(function.value("arguments", "{}"), nullptr, false);
                if (input.is_discarded() || !input.is_object())
                    input = json::object();
                blocks.push_back({{"type", "tool_use"},
                                  {"id", call.value("id", "")},
                                  {"name", function.value("name", "")},
                                  {"input", input}});
            }
            append_turn(messages, "assistant", std::move(blocks));
        } else if (role == "tool") {
            append_turn(messages, "user",
                        json::array({{{"type", "tool_result"},
                                      {"tool_use_id", message.value("tool_call_id", "")},
                                      {"content", plain_text(content)}}}));
        }
    }
    if (!system.empty())
        request["system"] = system;
    request["messages"] = messages;

    int64_t max_tokens = 4096;
    for (const char* name : {"max_completion_tokens", "max_tokens"})
        if (openai.contains(name) && openai[name].is_number_integer())
            max_tokens = openai[name];
    request["max_tokens"] = max_tokens;
    for (const char* name : {"temperature", "top_p"})
        if (openai.contains(name) && openai[name].is_number())
            request[name] = openai[name];
    if (openai.contains("stop")) {
        if (openai["stop"].is_string())
            request["stop_sequences"] = json::array({openai["stop"]});
        else if (openai["stop"].is_array())
            request["stop_sequences"] = openai["stop"];
    }
    if (openai.value("stream", false))
        request["stream"] = true;

    if (openai.contains("tools") && openai["tools"].is_array() && !openai["tools"].empty()) {
        json tools = json::array();
        for (const auto& tool : openai["tools"]) {
            const auto& function = tool.value("function", json::object());
            json schema = function.value("parameters", json::object());
            if (!schema.is_object() || schema.empty())
                schema = {{"type", "object"}, {"properties", json::object()}};
            json entry = {{"name", function.value("name", "")}, {"input_schema", schema}};
            if (function.contains("description"))
                entry["description"] = function["description"];
            tools.push_back(entry);
        }
        request["tools"] = tools;
        const auto& choice = openai.contains("tool_choice") ? openai["tool_choice"] : json("auto");
        if (choice == "required")
            request["tool_choice"] = {{"type", "any"}};
        else if (choice == "none")
            request["tool_choice"] = {{"type", "none"}};
        else if (choice.is_object() && choice.contains("function"))
            request["tool_choice"] = {{"type", "tool"},
                                      {"name", choice["function"].value("name", "")}};
        else
            request["tool_choice"] = {{"type", "auto"}};
    }
    return request;
}

ordered to_chat_completion(const json& message, const std::string& model) {
    std::string text;
    ordered tool_calls = ordered::array();
    for (const auto& block : message.value("content", json::array())) {
        auto type = block.value("type", "");
        if (type == "text") {
            text += block.value("text", "");
        } else if (type == "tool_use") {
            tool_calls.push_back({{"id", block.value("id", "")},
                                  {"type", "function"},
                                  {"function",
                                   {{"name", block.value("name", "")},
                                    {"arguments", block.value("input", json::object()).dump()}}}});
        }
    }
    ordered reply_message = {
        {"role", "assistant"},
        {"content", text.empty() && !tool_calls.empty() ? ordered(nullptr) : ordered(text)}};
    if (!tool_calls.empty())
        reply_message["tool_calls"] = tool_calls;
    const auto& usage = message.value("usage", json::object());
    int64_t prompt = usage.value("input_tokens", 0);
    int64_t completion = usage.value("output_tokens", 0);
    return {{"id", "chatcmpl-" + message.value("id", "")},
            {"object", "chat.completion"},
            {"created", now_seconds()},
            {"model", model},
            {"choices",
             ordered::array(
                 {{{"index", 0},
                   {"message", reply_message},
                   {"logprobs", nullptr},
                   {"finish_reason", finish_reason_from_stop(message.value("stop_reason", ""))}}})},
            {"usage",
             {{"prompt_tokens", prompt},
              {"completion_tokens", completion},
              {"total_tokens", prompt + completion}}}};
}

AnthropicStreamTranslator::AnthropicStreamTranslator(std::string model, bool include_usage)
    : m_model(std::move(model)), m_include_usage(include_usage), m_created(now_seconds()) {}

std::string AnthropicStreamTranslator::chunk(ordered delta, const json& finish_reason) {
    ordered chunk = {{"id", m_id},
                     {"object", "chat.completion.chunk"},
                     {"created", m_created},
                     {"model", m_model},
                     {"choices", ordered::array({{{"index", 0},
                                                  {"delta", std::move(delta)},
                                                  {"logprobs", nullptr},
                                                  {"finish_reason", finish_reason}}})}};
    return sse_data(chunk.dump());
}

std::string AnthropicStreamTranslator::translate(const SseEvent& event) {
    if (m_finished || event.data.empty())
        return {};
    auto data = json::parse(event.data, nullptr, false);
    if (data.is_discarded())
        return {};
    auto type = data.value("type", event.event);

    if (type == "message_start") {
        const auto& message = data.value("message", json::object());
        m_id = "chatcmpl-" + message.value("id", "");
        const auto& usage = message.value("usage", json::object());
        m_usage.prompt_tokens = usage.value("input_tokens", int64_t{0});
        m_usage.reported = usage.contains("input_tokens");
        return chunk({{"role", "assistant"}, {"content", ""}}, nullptr);
    }
    if (type == "content_block_start") {
        const auto& block = data.value("content_block", json::object());
        if (block.value("type", "") != "tool_use")
            return {};
        int tool_index = m_next_tool_index++;
        m_tool_index_by_block[data.value("index", 0)] = tool_index;
        return chunk(
            {{"tool_calls",
              ordered::array(
                  {{{"index", tool_index},
                    {"id", block.value("id", "")},
                    {"type", "function"},
                    {"function", {{"name", block.value("name", "")}, {"arguments", ""}}}}})}},
            nullptr);
    }
    if (type == "content_block_delta") {
        const auto& delta = data.value("delta", json::object());
        auto kind = delta.value("type", "");
        if (kind == "text_delta")
            return chunk({{"content", delta.value("text", "")}}, nullptr);
        if (kind == "input_json_delta") {
            auto it = m_tool_index_by_block.find(data.value("index", 0));
            if (it == m_tool_index_by_block.end())
                return {};
            return chunk({{"tool_calls",
                           ordered::array({{{"index", it->second},
                                            {"function",
                                             {{"arguments", delta.value("partial_json", "")}}}}})}},
                         nullptr);
        }
        return {}; // thinking and signature deltas have no OpenAI form
    }
    if (type == "message_delta") {
        const auto& delta = data.value("delta", json::object());
        if (delta.contains("stop_reason") && delta["stop_reason"].is_string())
            m_finish_reason = finish_reason_from_stop(delta["stop_reason"]);
        const auto& usage = data.value("usage", json::object());
        if (usage.contains("output_tokens")) {
            m_usage.completion_tokens = usage["output_tokens"];
            m_usage.reported = true;
        }
        if (usage.contains("input_tokens") && usage["input_tokens"].is_number_integer() &&
            usage["input_tokens"].get<int64_t>() > 0)
            m_usage.prompt_tokens = usage["input_tokens"];
        return {};
    }
    if (type == "message_stop" || type == "error") {
        m_finished = true;
        std::string out;
        if (type == "error") {
            const auto& error = data.value("error", json::object());
            ordered body = {{"error",
                             {{"message", error.value("message", "provider error")},
                              {"type", error.value("type", "api_error")}}}};
            out += sse_data(body.dump());
        } else {
            out += chunk(ordered::object(), m_finish_reason);
        }
        if (m_include_usage) {
            ordered usage_chunk = {
                {"id", m_id},
                {"object", "chat.completion.chunk"},
                {"created", m_created},
                {"model", m_model},
                {"choices", ordered::array()},
                {"usage",
                 {{"prompt_tokens", m_usage.prompt_tokens},
                  {"completion_tokens", m_usage.completion_tokens},
                  {"total_tokens", m_usage.prompt_tokens + m_usage.completion_tokens}}}};
            out += sse_data(usage_chunk.dump());
        }
        out += sse_data("[DONE]");
        return out;
    }
    return {}; // ping, content_block_stop
}

} // namespace zenlark::chat
