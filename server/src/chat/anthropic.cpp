/*
 * Translates between the OpenAI chat-completions format and the Anthropic Messages API.
 * to_messages_request turns an OpenAI request into a Messages request. System and developer turns
 * are gathered into one system text, user, assistant and tool turns become content blocks merged
 * by role, and tools and tool_choice are mapped across. to_chat_completion turns a finished
 * Messages reply back into a chat.completion object. AnthropicStreamTranslator does the same for a
 * stream, one server-sent event at a time, keeping the id, usage, finish reason and tool-call
 * indexes from one event to the next. Every read of a member goes through a ShapeReader, which is
 * told about wrong shapes; once its reader reports a fault, the stream translator stops producing
 * output.
 */
#include "chat/anthropic.hpp"

#include "util/json.hpp"

#include <chrono>

namespace zenlark::chat {

using json = nlohmann::json;
using ordered = nlohmann::ordered_json;

namespace {
// Anthropic requires max_tokens, which OpenAI clients often leave out.
constexpr int64_t anthropic_default_max_tokens = 4096;

// Gives Unix time in seconds, used for the created field of replies and chunks.
int64_t now_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// OpenAI content is a text or a list of parts; Anthropic wants blocks.
json content_blocks(const json& content, ShapeReader& shape, const std::string& where) {
    json blocks = json::array();
    // An empty string gives no blocks, so a turn made only of empty text adds nothing once it
    // reaches append_turn.
    if (content.is_string()) {
        if (!content.get<std::string>().empty())
            blocks.push_back({{"type", "text"}, {"text", content}});
        return blocks;
    }
    if (content.is_null())
        return blocks;
    // Content that is a number, a boolean or an object is reported to the shape reader and yields
    // no blocks.
    if (!content.is_array()) {
        shape.wrong_type(where + ".content", "text or a list of parts");
        return blocks;
    }
    for (size_t i = 0; i < content.size(); ++i) {
        const auto& part = content[i];
        auto at = element(where + ".content", i);
        if (!shape.is_object(part, at))
            continue;
        auto type = shape.text(part, "type", at);
        // Parts of any type other than text and image_url are skipped without a report.
        if (type == "text") {
            blocks.push_back({{"type", "text"}, {"text", shape.text(part, "text", at)}});
        } else if (type == "image_url") {
            // The URL may sit in image_url.url (the object form) or directly in image_url as text.
            std::string url = part.contains("image_url") && part["image_url"].is_object()
                                  ? shape.text(part["image_url"], "url", at + ".image_url")
                                  : shape.text(part, "image_url", at);
            // data:<media type>;base64,<data>
            if (url.rfind("data:", 0) == 0 && url.find(";base64,") != std::string::npos) {
                // Example: "data:image/png;base64,AAA" gives media_type "image/png", the text
                // between the 5 characters of "data:" and ";base64,", and data "AAA", which is
                // everything after the 8 characters of ";base64,".
                auto semicolon = url.find(";base64,");
                blocks.push_back({{"type", "image"},
                                  {"source",
                                   {{"type", "base64"},
                                    {"media_type", url.substr(5, semicolon - 5)},
                                    {"data", url.substr(semicolon + 8)}}}});
            } else {
                // Any other URL, including a data URL without ";base64,", is passed on as a URL
                // source.
                blocks.push_back({{"type", "image"}, {"source", {{"type", "url"}, {"url", url}}}});
            }
        }
    }
    return blocks;
}

std::string plain_text(const json& content, ShapeReader& shape, const std::string& where) {
    std::string text;
    // Image blocks are dropped and text blocks are joined with newlines, so the system text and
    // tool results carry text only.
    for (const auto& block : content_blocks(content, shape, where)) {
        if (block["type"] != "text")
            continue;
        if (!text.empty())
            text += "\n";
        text += block["text"].get<std::string>();
    }
    return text;
}

// Anthropic requires alternating roles; consecutive turns of one role merge.
void append_turn(json& messages, const std::string& role, json blocks) {
    if (blocks.empty())
        return;
    // Example: a tool message that follows a user message becomes one more block in that user turn
    // instead of a second user turn in a row.
    if (!messages.empty() && messages.back()["role"] == role) {
        for (auto& block : blocks)
            messages.back()["content"].push_back(std::move(block));
        return;
    }
    messages.push_back({{"role", role}, {"content", std::move(blocks)}});
}

std::string finish_reason_from_stop(const std::string& stop_reason) {
    if (stop_reason == "max_tokens")
        return "length";
    if (stop_reason == "tool_use")
        return "tool_calls";
    // Any other value, including an empty or unknown one, maps to "stop".
    return "stop"; // end_turn, stop_sequence, pause_turn
}

json tool_use_blocks(const json& message, ShapeReader& shape, const std::string& where) {
    json blocks = json::array();
    const auto& calls = shape.list(message, "tool_calls", where);
    for (size_t i = 0; i < calls.size(); ++i) {
        auto at = element(where + ".tool_calls", i);
        if (!shape.is_object(calls[i], at))
            continue;
        const auto& function = shape.object(calls[i], "function", at);
        auto arguments = shape.text(function, "arguments", at + ".function");
        // Empty arguments read as {}. Arguments that are not valid JSON, or that parse to
        // something other than an object, are sent as an empty input instead of failing the
        // request.
        auto parsed = util::parse_json(arguments.empty() ? "{}" : arguments);
        auto* read = std::get_if<json>(&parsed);
        blocks.push_back(
            {{"type", "tool_use"},
             {"id", shape.text(calls[i], "id", at)},
             {"name", shape.text(function, "name", at + ".function")},
             {"input", read && read->is_object() ? std::move(*read) : json::object()}});
    }
    return blocks;
}

json tool_definitions(const json& openai, ShapeReader& shape) {
    json tools = json::array();
    const auto& list = shape.list(openai, "tools", "request");
    for (size_t i = 0; i < list.size(); ++i) {
        auto at = element("tools", i);
        if (!shape.is_object(list[i], at))
            continue;
        const auto& function = shape.object(list[i], "function", at);
        // A missing or empty parameters object is replaced by a minimal object schema, so every
        // tool carries an input_schema.
        json schema = shape.object(function, "parameters", at + ".function");
        if (schema.empty())
            schema = {{"type", "object"}, {"properties", json::object()}};
        json entry = {{"name", shape.text(function, "name", at + ".function")},
                      {"input_schema", schema}};
        if (function.contains("description"))
            entry["description"] = function["description"];
        tools.push_back(entry);
    }
    return tools;
}

json tool_choice(const json& openai, ShapeReader& shape) {
    // Without tool_choice, OpenAI's default of "auto" applies.
    const auto& choice = openai.contains("tool_choice") ? openai["tool_choice"] : json("auto");
    if (choice == "required")
        return {{"type", "any"}};
    if (choice == "none")
        return {{"type", "none"}};
    // The object form, {"function": {"name": ...}}, forces one tool by name. Any other value,
    // including unknown text, falls through to auto.
    if (choice.is_object() && choice.contains("function"))
        return {{"type", "tool"},
                {"name", shape.text(shape.object(choice, "function", "tool_choice"), "name",
                                    "tool_choice.function")}};
    return {{"type", "auto"}};
}

} // namespace

json to_messages_request(const json& openai, const std::string& upstream_model,
                         ShapeReader& shape) {
    json request = {{"model", upstream_model}};
    std::string system;
    json messages = json::array();
    const auto& list = openai["messages"];
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& message = list[i];
        auto where = element("messages", i);
        auto role = shape.text(message, "role", where);
        const json content = message.contains("content") ? message["content"] : json(nullptr);
        // Every system and developer turn, wherever it appears, goes into the single top-level
        // system text, joined by blank lines; where it stood among the other turns is lost.
        if (role == "system" || role == "developer") {
            if (!system.empty())
                system += "\n\n";
            system += plain_text(content, shape, where);
        } else if (role == "user") {
            append_turn(messages, "user", content_blocks(content, shape, where));
        } else if (role == "assistant") {
            // Text blocks come first, followed by the tool_use blocks built from the message's
            // tool_calls.
            json blocks = content_blocks(content, shape, where);
            for (auto& block : tool_use_blocks(message, shape, where))
                blocks.push_back(std::move(block));
            append_turn(messages, "assistant", std::move(blocks));
        } else if (role == "tool") {
            // A tool result travels as a user turn, so consecutive results merge into one user
            // turn through append_turn. Messages with any other role are dropped.
            append_turn(messages, "user",
                        json::array({{{"type", "tool_result"},
                                      {"tool_use_id", shape.text(message, "tool_call_id", where)},
                                      {"content", plain_text(content, shape, where)}}}));
        }
    }
    if (!system.empty())
        request["system"] = system;
    request["messages"] = messages;

    // max_tokens is always set, with 4096 passed to allowed_completion_tokens as the fallback
    // value.
    request["max_tokens"] = allowed_completion_tokens(openai, anthropic_default_max_tokens);
    for (const char* name : {"temperature", "top_p"})
        if (openai.contains(name) && openai[name].is_number())
            request[name] = openai[name];
    if (openai.contains("stop")) {
        // A single stop string becomes a one-element list; a stop of any other type is ignored.
        if (openai["stop"].is_string())
            request["stop_sequences"] = json::array({openai["stop"]});
        else if (openai["stop"].is_array())
            request["stop_sequences"] = openai["stop"];
    }
    if (openai.value("stream", false))
        request["stream"] = true;

    auto tools = tool_definitions(openai, shape);
    // tool_choice is sent only together with tools, so a tool_choice given without tools is
    // dropped.
    if (!tools.empty()) {
        request["tools"] = tools;
        request["tool_choice"] = tool_choice(openai, shape);
    }
    return request;
}

ordered to_chat_completion(const json& message, const std::string& model, ShapeReader& shape) {
    std::string text;
    ordered tool_calls = ordered::array();
    const auto& blocks = shape.list(message, "content", "reply");
    for (size_t i = 0; i < blocks.size(); ++i) {
        const auto& block = blocks[i];
        auto at = element("reply.content", i);
        if (!shape.is_object(block, at))
            continue;
        auto type = shape.text(block, "type", at);
        if (type == "text") {
            // Text blocks are joined with no separator; block types other than text and tool_use
            // are skipped.
            text += shape.text(block, "text", at);
        } else if (type == "tool_use") {
            auto input = block.contains("input") ? block["input"] : json::object();
            tool_calls.push_back(
                {{"id", shape.text(block, "id", at)},
                 {"type", "function"},
                 {"function",
                  {{"name", shape.text(block, "name", at)},
                   {"arguments", input.dump(-1, ' ', false, json::error_handler_t::replace)}}}});
        }
    }
    // content is null only for a reply that is all tool calls; a reply with neither text nor calls
    // gets "".
    ordered reply_message = {
        {"role", "assistant"},
        {"content", text.empty() && !tool_calls.empty() ? ordered(nullptr) : ordered(text)}};
    if (!tool_calls.empty())
        reply_message["tool_calls"] = tool_calls;
    const auto& usage = shape.object(message, "usage", "reply");
    int64_t prompt = shape.count(usage, "input_tokens", "reply.usage");
    int64_t completion = shape.count(usage, "output_tokens", "reply.usage");
    // total_tokens is the sum of the two counts: 120 input tokens and 30 output tokens give 150.
    return {
        {"id", "chatcmpl-" + shape.text(message, "id", "reply")},
        {"object", "chat.completion"},
        {"created", now_seconds()},
        {"model", model},
        {"choices", ordered::array({{{"index", 0},
                                     {"message", reply_message},
                                     {"logprobs", nullptr},
                                     {"finish_reason", finish_reason_from_stop(shape.text(
                                                           message, "stop_reason", "reply"))}}})},
        {"usage",
         {{"prompt_tokens", prompt},
          {"completion_tokens", completion},
          {"total_tokens", prompt + completion}}}};
}

// created is fixed here, at construction, so every chunk of one stream carries the same value.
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
    // After message_stop or error, after any shape fault, and for events with empty data, nothing
    // is produced.
    if (m_finished || m_shape.fault() || event.data.empty())
        return {};
    auto parsed = util::parse_json(event.data);
    const auto* data = std::get_if<json>(&parsed);
    if (!data || !data->is_object())
        return {};
    auto out = translate_event(*data, event.event);
    // A fault raised while translating this event discards whatever output it built.
    return m_shape.fault() ? std::string{} : out;
}

std::string AnthropicStreamTranslator::translate_event(const json& data,
                                                       const std::string& event_name) {
    // The type inside the JSON wins; the SSE event name is used only when the data has no type.
    auto type = data.contains("type") ? m_shape.text(data, "type", "event") : event_name;

    if (type == "message_start") {
        const auto& message = m_shape.object(data, "message", "event");
        m_id = "chatcmpl-" + m_shape.text(message, "id", "event.message");
        const auto& usage = m_shape.object(message, "usage", "event.message");
        m_usage.prompt_tokens = m_shape.count(usage, "input_tokens", "event.message.usage");
        // reported records whether the provider sent an input count at all, not only its value.
        m_usage.reported = usage.contains("input_tokens");
        return chunk({{"role", "assistant"}, {"content", ""}}, nullptr);
    }
    if (type == "content_block_start") {
        const auto& block = m_shape.object(data, "content_block", "event");
        if (m_shape.text(block, "type", "event.content_block") != "tool_use")
            return {};
        // OpenAI numbers tool calls from 0 among tool calls only, while the Anthropic index counts
        // every content block. The map links the two: a text block at index 0 followed by a
        // tool_use at index 1 gives tool index 0.
        int tool_index = m_next_tool_index++;
        m_tool_index_by_block[m_shape.count(data, "index", "event")] = tool_index;
        return chunk(
            {{"tool_calls",
              ordered::array({{{"index", tool_index},
                               {"id", m_shape.text(block, "id", "event.content_block")},
                               {"type", "function"},
                               {"function",
                                {{"name", m_shape.text(block, "name", "event.content_block")},
                                 {"arguments", ""}}}}})}},
            nullptr);
    }
    if (type == "content_block_delta") {
        const auto& delta = m_shape.object(data, "delta", "event");
        auto kind = m_shape.text(delta, "type", "event.delta");
        if (kind == "text_delta")
            return chunk({{"content", m_shape.text(delta, "text", "event.delta")}}, nullptr);
        if (kind == "input_json_delta") {
            // Argument fragments for a block that did not start as tool_use have no entry in the
            // map and are dropped.
            auto it = m_tool_index_by_block.find(m_shape.count(data, "index", "event"));
            if (it == m_tool_index_by_block.end())
                return {};
            return chunk(
                {{"tool_calls",
                  ordered::array(
                      {{{"index", it->second},
                        {"function",
                         {{"arguments", m_shape.text(delta, "partial_json", "event.delta")}}}}})}},
                nullptr);
        }
        return {}; // thinking and signature deltas have no OpenAI form
    }
    if (type == "message_delta") {
        const auto& delta = m_shape.object(data, "delta", "event");
        // An empty stop_reason leaves the earlier finish reason in place.
        if (auto stop = m_shape.text(delta, "stop_reason", "event.delta"); !stop.empty())
            m_finish_reason = finish_reason_from_stop(stop);
        const auto& usage = m_shape.object(data, "usage", "event");
        if (usage.contains("output_tokens")) {
            m_usage.completion_tokens = m_shape.count(usage, "output_tokens", "event.usage");
            m_usage.reported = true;
        }
        // Only a positive input count replaces the one from message_start, so a zero here cannot
        // erase it.
        if (usage.contains("input_tokens") && usage["input_tokens"].is_number_integer() &&
            usage["input_tokens"].get<int64_t>() > 0)
            m_usage.prompt_tokens = usage["input_tokens"];
        return {};
    }
    if (type == "message_stop" || type == "error") {
        // m_finished is set first, so translate ignores every later event and [DONE] is sent only
        // once.
        m_finished = true;
        std::string out;
        if (type == "error") {
            const auto& error = m_shape.object(data, "error", "event");
            auto message = m_shape.text(error, "message", "event.error");
            auto kind = m_shape.text(error, "type", "event.error");
            ordered body = {{"error",
                             {{"message", message.empty() ? "provider error" : message},
                              {"type", kind.empty() ? "api_error" : kind}}}};
            // An error is passed on in OpenAI's error shape, with "provider error" and "api_error"
            // standing in for an empty message or type.
            out += sse_data(body.dump());
        } else {
            // The final chunk has an empty delta and carries the finish reason collected from
            // message_delta.
            out += chunk(ordered::object(), m_finish_reason);
        }
        // When usage was asked for, the usage chunk follows even an error, with an empty choices
        // list.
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
        // Every ending, whether normal or an error, closes with [DONE].
        out += sse_data("[DONE]");
        return out;
    }
    // Event types not handled above, such as ping and content_block_stop, produce nothing.
    return {}; // ping, content_block_stop
}

} // namespace zenlark::chat
