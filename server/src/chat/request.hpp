#pragma once

#include "config.hpp"
#include "http/message.hpp"

#include <nlohmann/json.hpp>
#include <string>
#include <variant>

namespace zenlark::chat {

// ordered_json's move constructor is not declared noexcept, so clang-tidy
// suspects the implicit moves here; they allocate nothing and cannot throw.
struct ChatRequest {             // NOLINT(bugprone-exception-escape)
    nlohmann::ordered_json body; // as the client sent it, member order kept
    std::string model;
    bool stream = false;
    bool include_usage = false; // stream_options.include_usage
};

// Checks the members the Gateway relies on; other members pass through to
// the provider untouched. A failure is a 400 naming the member.
std::variant<ChatRequest, http::Response> parse_chat_request(const std::string& body);

// The provider request for an OpenAI-compatible endpoint or Anthropic.
struct UpstreamRequest {
    std::string url; // base URL + path
    http::Headers headers;
    std::string body;
};

// A 400 naming the member when the request cannot be put in the provider's
// format (message parts of the wrong shape, for Anthropic).
std::variant<UpstreamRequest, http::Response> build_upstream_request(const ChatRequest& request,
                                                                     const ResolvedRoute& route);

// 503 text that names the model and how to route it.
http::Response no_route(const std::string& model);

} // namespace zenlark::chat
