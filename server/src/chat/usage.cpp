#include "chat/usage.hpp"

namespace zenlark::chat {

bool read_openai_usage(const nlohmann::json& object, Usage& usage) {
    if (!object.is_object() || !object.contains("usage") || !object["usage"].is_object())
        return false;
    const auto& figures = object["usage"];
    usage.prompt_tokens = figures.value("prompt_tokens", int64_t{0});
    usage.completion_tokens = figures.value("completion_tokens", int64_t{0});
    usage.reported = true;
    return true;
}

int64_t estimate_tokens(size_t characters) {
    return static_cast<int64_t>((characters + 3) / 4);
}

} // namespace zenlark::chat
