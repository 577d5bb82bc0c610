/*
 * Validates a client's chat-completions body and turns it into the request sent to a provider.
 * parse_chat_request checks only the members the Gateway needs and keeps the ordered body whole,
 * so unknown members reach the provider unchanged. build_upstream_request takes that ChatRequest
 * and a resolved route and picks the URL, headers and body by provider kind. For
 * ProviderKind::Anthropic it converts the body through a ShapeReader; otherwise it sends a copy of
 * the client's body with the model replaced. no_route supplies the 503 reply for a model with no
 * route.
 */
#include "chat/request.hpp"

#include "chat/anthropic.hpp"
#include "util/json.hpp"

namespace zenlark::chat {

using ordered = nlohmann::ordered_json;

// Checks run in a fixed order and the first failure returns, so a body with both a bad model and
// bad messages is answered with "model is required" only.
std::variant<ChatRequest, http::Response> parse_chat_request(const std::string& text) {
    auto parsed = util::parse_json<ordered>(text);
    if (auto* fault = std::get_if<util::JsonFault>(&parsed))
        return http::json_fault(*fault);
    auto& body = std::get<ordered>(parsed);
    if (!body.is_object())
        return http::text_error(400, "Request body must be a JSON object");
    if (!body.contains("model") || !body["model"].is_string() ||
        body["model"].get<std::string>().empty())
        return http::text_error(400, "model is required");
    if (!body.contains("messages") || !body["messages"].is_array() || body["messages"].empty())
        return http::text_error(400, "messages must be a non-empty list");
    const auto& messages = body["messages"];
    // A role that is missing or not a string reads as empty and fails the check below, so
    // messages[3] with "role": 7 yields "messages[3].role must be one of system, developer, user,
    // assistant, tool".
    for (size_t i = 0; i < messages.size(); ++i) {
        const auto& message = messages[i];
        auto where = "messages[" + std::to_string(i) + "]";
        if (!message.is_object())
            return http::text_error(400, where + " must be an object");
        auto role = message.contains("role") && message["role"].is_string()
                        ? message["role"].get<std::string>()
                        : std::string{};
        if (role != "system" && role != "developer" && role != "user" && role != "assistant" &&
            role != "tool")
            return http::text_error(
                400, where + ".role must be one of system, developer, user, assistant, tool");
    }
    // Null is accepted here for stream and tools just as an absent member is.
    if (body.contains("stream") && !body["stream"].is_boolean() && !body["stream"].is_null())
        return http::text_error(400, "stream must be true or false");
    if (body.contains("tools") && !body["tools"].is_array() && !body["tools"].is_null())
        return http::text_error(400, "tools must be a list");

    ChatRequest request;
    // The checks above guarantee a non-empty string here.
    request.model = body["model"];
    request.stream = body.value("stream", false);
    // include_usage stays false unless stream_options is an object.
    if (body.contains("stream_options") && body["stream_options"].is_object())
        request.include_usage = body["stream_options"].value("include_usage", false);
    // Moved last, because the fields above are read from body first.
    request.body = std::move(body);
    return request;
}

namespace {
std::string join_path(const std::string& base, const std::string& suffix) {
    std::string url = base;
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    // A base that already names the endpoint is used as it is.
    if (url.size() >= suffix.size() &&
        url.compare(url.size() - suffix.size(), suffix.size(), suffix) == 0)
        return url;
    return url + suffix;
}
} // namespace

std::variant<UpstreamRequest, http::Response> build_upstream_request(const ChatRequest& request,
                                                                     const ResolvedRoute& route) {
    UpstreamRequest out;
    const auto& provider = *route.provider;
    out.headers["Content-Type"] = "application/json";
    out.headers["Accept"] = request.stream ? "text/event-stream" : "application/json";
    if (provider.kind == ProviderKind::Anthropic) {
        auto base = provider.base_url;
        out.url = join_path(base, base.ends_with("/v1") || base.ends_with("/v1/") ? "/messages"
                                                                                  : "/v1/messages");
        if (!provider.api_key.empty())
            out.headers["x-api-key"] = provider.api_key;
        out.headers["anthropic-version"] = "2023-06-01";
        // The dump and parse round trip turns the ordered_json body into the plain json type that
        // to_messages_request reads.
        auto plain = nlohmann::json::parse(request.body.dump());
        ShapeReader shape;
        auto messages_request = to_messages_request(plain, route.upstream_model, shape);
        // Parts of the wrong shape become a 400 naming the member path the reader recorded.
        if (shape.fault())
            return http::text_error(400, *shape.fault());
        out.body = messages_request.dump();
        return out;
    }
    out.url = join_path(provider.base_url, "/chat/completions");
    if (!provider.api_key.empty())
        out.headers["Authorization"] = "Bearer " + provider.api_key;
    // The change is made on a copy, so request.body keeps the client's own model and options.
    auto body = request.body;
    body["model"] = route.upstream_model;
    // Usage is always asked for so it can be recorded; the relay drops the
    // extra usage chunk when the client did not ask for it.
    if (request.stream)
        body["stream_options"]["include_usage"] = true;
    out.body = body.dump();
    return out;
}

http::Response no_route(const std::string& model) {
    return http::text_error(
        503, "No model provider is configured for model \"" + model +
                 "\". Set ZENLARK_UPSTREAM_URL (and ZENLARK_UPSTREAM_KEY) to an "
                 "OpenAI-compatible endpoint, or add a route for this model to settings.json "
                 "in the Gateway's data directory.");
}

} // namespace zenlark::chat
