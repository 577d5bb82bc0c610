/*
 * Makes one blocking, non-streamed chat completion. It resolves the provider route for the model,
 * builds an OpenAI-style body, and lets the chat layer turn it into the provider's upstream
 * request. It then posts and waits, and reads the message, tool calls and usage from the reply.
 * Each failing step returns a Completion with ok false and an error text. The provider name is set
 * as soon as a route exists, so callers can tell a call that reached a provider from one refused
 * before sending. Anthropic replies are converted to chat-completion shape before reading.
 */
#include "runner/model_call.hpp"

#include "chat/anthropic.hpp"
#include "chat/request.hpp"
#include "chat/shape.hpp"
#include "chat/upstream_post.hpp"
#include "chat/usage.hpp"
#include "util/json.hpp"

namespace zenlark::runner {

using json = nlohmann::json;

namespace {
// Bodies larger than 16 MiB are not accepted by post_and_wait.
constexpr size_t reply_limit = 16 * 1024 * 1024;
// At most this many bytes of a non-2xx body go into the error text.
constexpr size_t error_excerpt = 300;
} // namespace

Completion complete(const Settings& settings, const std::string& model, const json& messages,
                    std::chrono::seconds timeout, const json& tools) {
    Completion result;
    auto route = resolve_route(settings, model);
    if (!route) {
        result.error = chat::no_route(model).body;
        return result;
    }
    result.provider = route->provider->name;
    chat::ChatRequest chat;
    chat.model = model;
    // Streaming is turned off so the whole reply arrives as one JSON body.
    chat.body = nlohmann::ordered_json{{"model", model}, {"messages", messages}, {"stream", false}};
    if (!tools.empty())
        chat.body["tools"] = tools;
    auto built = chat::build_upstream_request(chat, *route);
    // build_upstream_request returns either the upstream request or a ready HTTP response refusing
    // it; the refusal's body becomes the error.
    if (auto* refusal = std::get_if<http::Response>(&built)) {
        result.error = refusal->body;
        return result;
    }
    auto& request = std::get<chat::UpstreamRequest>(built);
    auto url = chat::parse_upstream_url(request.url);
    if (!url) {
        result.error = "The provider \"" + result.provider + "\" has an invalid base URL";
        return result;
    }

    auto reply =
        chat::post_and_wait(*url, request.headers, std::move(request.body), timeout, reply_limit);
    if (reply.timed_out) {
        result.error = "The provider for model \"" + model + "\" did not answer within " +
                       std::to_string(timeout.count()) + " s";
        return result;
    }
    if (!reply.failure.empty()) {
        result.error = "Could not reach the provider for model \"" + model + "\": " + reply.failure;
        return result;
    }
    // Any status outside 200-299 fails. A 404 with body "not found" gives "... answered 404: not
    // found", and an empty body omits the colon.
    if (reply.status < 200 || reply.status > 299) {
        auto excerpt = reply.body.substr(0, error_excerpt);
        result.error = "The provider for model \"" + model + "\" answered " +
                       std::to_string(reply.status) + (excerpt.empty() ? "" : ": " + excerpt);
        return result;
    }
    auto read = util::parse_json(reply.body);
    auto* parsed_reply = std::get_if<json>(&read);
    if (!parsed_reply || !parsed_reply->is_object()) {
        result.error = chat::unreadable_reply(model);
        return result;
    }
    const auto& parsed = *parsed_reply;
    chat::ShapeReader shape;
    // The converted reply is dumped with invalid UTF-8 replaced and parsed back, so the reads
    // below work on a plain json value.
    json completion = route->provider->kind == ProviderKind::Anthropic
                          ? json::parse(chat::to_chat_completion(parsed, model, shape)
                                            .dump(-1, ' ', false, json::error_handler_t::replace))
                          : parsed;
    const json* message = nullptr;
    // Every level is checked before indexing. A reply whose choices are empty or not objects
    // reports a missing message instead of throwing.
    if (completion.contains("choices") && completion["choices"].is_array() &&
        !completion["choices"].empty() && completion["choices"][0].is_object() &&
        completion["choices"][0].contains("message"))
        message = &completion["choices"][0]["message"];
    if (!message || !message->is_object()) {
        result.error = "The provider for model \"" + model + "\" sent a reply without a message";
        return result;
    }
    // A message with null or absent content (for example one that only calls tools) leaves text
    // empty and still succeeds.
    if (message->contains("content") && (*message)["content"].is_string())
        result.text = (*message)["content"].get<std::string>();
    if (message->contains("tool_calls") && (*message)["tool_calls"].is_array())
        result.tool_calls = (*message)["tool_calls"];
    chat::Usage usage;
    bool reported = chat::read_openai_usage(completion, usage, shape);
    // The shape reader gathers faults from both the conversion and the usage read. Any fault fails
    // the whole reply, even when a message was found.
    if (shape.fault()) {
        result.error = chat::unreadable_reply(model);
        return result;
    }
    if (reported) {
        result.prompt_tokens = usage.prompt_tokens;
        result.completion_tokens = usage.completion_tokens;
    } else {
        // Without reported usage, tokens are estimated from byte sizes: the serialized messages
        // for the prompt, and only the reply text for the completion.
        result.prompt_tokens = chat::estimate_tokens(messages.dump().size());
        result.completion_tokens = chat::estimate_tokens(result.text.size());
    }
    result.ok = true;
    return result;
}

} // namespace zenlark::runner
