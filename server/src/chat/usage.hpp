#pragma once

#include "chat/shape.hpp"
#include "config.hpp"

#include <cstdint>
#include <nlohmann/json.hpp>

namespace zenlark::chat {

struct Usage {
    int64_t prompt_tokens = 0;
    int64_t completion_tokens = 0;
    bool reported = false; // false: the provider sent none, the figures are estimates
};

// Reads an OpenAI `usage` object (from a completion or a final stream chunk);
// false when there is none. A figure of the wrong type is a fault in `shape`.
bool read_openai_usage(const nlohmann::json& reply, Usage& usage, ShapeReader& shape);

// A rough count for providers that report nothing: about four characters a token.
int64_t estimate_tokens(size_t characters);

// The completion tokens an OpenAI request allows: its max_tokens or
// max_completion_tokens (max_tokens wins) when a whole number, else `fallback`.
template <class Json> int64_t allowed_completion_tokens(const Json& request, int64_t fallback) {
    int64_t allowed = fallback;
    for (const char* name : {"max_completion_tokens", "max_tokens"})
        if (request.contains(name) && request[name].is_number_integer())
            allowed = request[name].template get<int64_t>();
    return allowed;
}

// What admission holds against the budget for one call: the prompt estimated
// from its size and every completion token it allows, at the model's prices.
double reserve_estimate(const Settings& settings, const std::string& model,
                        size_t prompt_characters, int64_t completion_tokens);

} // namespace zenlark::chat
