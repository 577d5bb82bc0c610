#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>

namespace zenlark::chat {

struct Usage {
    int64_t prompt_tokens = 0;
    int64_t completion_tokens = 0;
    bool reported = false; // false: the provider sent none, the figures are estimates
};

// Reads an OpenAI `usage` object (from a completion or a final stream chunk).
bool read_openai_usage(const nlohmann::json& object, Usage& usage);

// A rough count for providers that report nothing: about four characters a token.
int64_t estimate_tokens(size_t characters);

} // namespace zenlark::chat
