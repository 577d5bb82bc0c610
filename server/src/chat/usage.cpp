/*
 * Turns the usage figures a provider reports into token counts. When a provider reports none, it
 * estimates them from text size. It also prices the most a request may cost before it is sent.
 */
#include "chat/usage.hpp"

#include <algorithm>

namespace zenlark::chat {

bool read_openai_usage(const nlohmann::json& reply, Usage& usage, ShapeReader& shape) {
    // Streams send "usage": null in every chunk but the last.
    if (!reply.is_object() || !reply.contains("usage") || reply["usage"].is_null())
        return false;
    const auto& figures = shape.object(reply, "usage", "reply");
    // Usage must be an object before its figures are read; otherwise nothing is counted and the
    // call returns false.
    if (!reply["usage"].is_object())
        return false;
    usage.prompt_tokens = shape.count(figures, "prompt_tokens", "reply.usage");
    usage.completion_tokens = shape.count(figures, "completion_tokens", "reply.usage");
    usage.reported = true;
    return true;
}

int64_t estimate_tokens(size_t characters) {
    // Rounds up: 10 characters give (10 + 3) / 4 = 3 tokens, and 0 characters give 0.
    return static_cast<int64_t>((characters + 3) / 4);
}

double reserve_estimate(const Settings& settings, const std::string& model,
                        size_t prompt_characters, int64_t completion_tokens) {
    // A negative completion allowance counts as no completion tokens.
    return estimate_cost(settings, model, estimate_tokens(prompt_characters),
                         std::max<int64_t>(completion_tokens, 0));
}

} // namespace zenlark::chat
