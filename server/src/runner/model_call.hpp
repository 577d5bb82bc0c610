#pragma once

#include "config.hpp"

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace zenlark::runner {

struct Completion {
    bool ok = false;
    std::string text;     // the reply's message content
    std::string error;    // why it failed, for the run record
    std::string provider; // settings name of the provider that served it
    // The message's tool_calls (OpenAI form) when the model asked for tools;
    // an empty array otherwise.
    nlohmann::json tool_calls = nlohmann::json::array();
    int64_t prompt_tokens = 0;
    int64_t completion_tokens = 0;
};

// One non-streamed chat completion through the model router (OpenAI-compatible
// or Anthropic providers, as configured). Blocks the calling thread until the
// reply arrives or `timeout` passes, so it runs on a worker, never on an I/O
// thread. `tools` (OpenAI function definitions), when not empty, are offered
// to the model.
Completion complete(const Settings& settings, const std::string& model,
                    const nlohmann::json& messages, std::chrono::seconds timeout,
                    const nlohmann::json& tools = nlohmann::json::array());

} // namespace zenlark::runner
