#pragma once

#include "governance/scan.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace zenlark::chat {

// Applies the policy to the text of chat messages in place: a `content`
// text, or the `text` of each "text" part of a content list. Other members
// (tool calls, images) pass unread.
template <class Json>
governance::Findings screen_messages(Json& messages, const governance::Policy& policy);

// Applies the policy to each choice's message content of a complete
// chat-completion reply (JSON text). Returns the new text when redaction
// changed it.
std::optional<std::string> screen_completion(const std::string& body,
                                             const governance::Policy& policy,
                                             governance::Findings& findings);

// The texts a client sees when a rule blocks: they name the rule, never what
// matched.
std::string blocked_prompt(const governance::Rule& rule);
std::string blocked_reply(const governance::Rule& rule);

} // namespace zenlark::chat
