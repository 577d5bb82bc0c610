#pragma once

#include "chat/shape.hpp"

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

} // namespace zenlark::chat
