#pragma once

#include "chat/sse.hpp"
#include "governance/stream_hold.hpp"

#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace zenlark::chat {

// Applies the policy to a streamed reply in the OpenAI chunk format, as the
// relay passes it on: each choice's delta content goes through its own hold,
// so a match split across chunks is caught; held text goes out with the
// choice's finishing chunk or, at the latest, just before "[DONE]". Once a
// rule blocks, nothing more passes and the relay ends the stream.
class StreamScreen {
  public:
    explicit StreamScreen(const governance::Policy& policy) : m_policy(policy) {}

    // `events`: zero or more whole events; returns what may go out now.
    std::string pass(const std::string& events);

    const governance::Rule* blocked_by() const { return m_blocked_by; }
    governance::Findings findings() const;

  private:
    std::string screen_event(const SseEvent& event);
    std::string flush();
    governance::StreamHold& hold(int64_t index);

    const governance::Policy& m_policy;
    SseParser m_parser;
    std::map<int64_t, governance::StreamHold> m_holds; // by choice index
    nlohmann::ordered_json m_template;                 // a chunk's members but its choices
    const governance::Rule* m_blocked_by = nullptr;
};

} // namespace zenlark::chat
