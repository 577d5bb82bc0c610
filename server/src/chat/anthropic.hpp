#pragma once

#include "chat/shape.hpp"
#include "chat/sse.hpp"
#include "chat/usage.hpp"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace zenlark::chat {

// Translation between the OpenAI chat-completions format (what clients speak)
// and Anthropic's Messages API, in both directions.

// An OpenAI request body as a Messages request for `upstream_model`.
// Message parts of the wrong shape are faults in `shape`, naming the member.
nlohmann::json to_messages_request(const nlohmann::json& openai, const std::string& upstream_model,
                                   ShapeReader& shape);

// A Messages reply as a chat.completion object for the model id the client asked for.
// Members of the wrong type are faults in `shape`.
nlohmann::ordered_json to_chat_completion(const nlohmann::json& message, const std::string& model,
                                          ShapeReader& shape);

// Turns the Messages event stream into chat.completion.chunk events, ending
// with "data: [DONE]". Text deltas become delta.content; tool_use blocks
// become delta.tool_calls with the id and name first, then argument pieces.
class AnthropicStreamTranslator {
  public:
    AnthropicStreamTranslator(std::string model, bool include_usage);

    // The SSE text to send for one upstream event (possibly empty). After an
    // event of the wrong shape, fault() names it and nothing more is sent.
    std::string translate(const SseEvent& event);
    bool finished() const { return m_finished; }
    const std::optional<std::string>& fault() const { return m_shape.fault(); }
    Usage usage() const { return m_usage; }

  private:
    std::string translate_event(const nlohmann::json& data, const std::string& event_name);
    std::string chunk(nlohmann::ordered_json delta, const nlohmann::json& finish_reason);

    std::string m_model;
    bool m_include_usage;
    std::string m_id = "chatcmpl-pending";
    int64_t m_created;
    std::map<int64_t, int> m_tool_index_by_block;
    int m_next_tool_index = 0;
    std::string m_finish_reason = "stop";
    Usage m_usage;
    ShapeReader m_shape;
    bool m_finished = false;
};

} // namespace zenlark::chat
