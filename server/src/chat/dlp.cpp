/*
 * Screens chat text against a tenant's data-loss policy, editing prompts in place and
 * re-serializing complete replies given as JSON text. Every value passes through
 * governance::screen_text, which hands back changed text to swap in and adds its matches to one
 * caller-owned Findings. That single Findings therefore ends up holding every match across all
 * messages or choices.
 */
#include "chat/dlp.hpp"

#include "util/json.hpp"

namespace zenlark::chat {

using governance::Findings;
using governance::Policy;

namespace {
template <class Json>
void screen_member(Json& holder, const char* member, const Policy& policy, Findings& findings) {
    // Anything other than a string member is left as it is and never reaches screen_text.
    if (!holder.is_object() || !holder.contains(member) || !holder[member].is_string())
        return;
    // An empty optional means nothing was redacted, so the member keeps its exact original text.
    if (auto changed = governance::screen_text(
            policy, holder[member].template get_ref<const std::string&>(), findings))
        holder[member] = std::move(*changed);
}
} // namespace

template <class Json> Findings screen_messages(Json& messages, const Policy& policy) {
    Findings findings;
    // With an inactive policy nothing is read, and the findings come back empty.
    if (!policy.active() || !messages.is_array())
        return findings;
    for (auto& message : messages) {
        if (!message.is_object() || !message.contains("content"))
            continue;
        auto& content = message["content"];
        if (content.is_string()) {
            screen_member(message, "content", policy, findings);
        } else if (content.is_array()) {
            // A part with no type reads as "" and is skipped, just like image parts.
            for (auto& part : content)
                if (part.is_object() && part.value("type", "") == "text")
                    screen_member(part, "text", policy, findings);
        }
    }
    return findings;
}

// These explicit instantiations let the header declare the template for both JSON flavours.
template Findings screen_messages(nlohmann::json&, const Policy&);
template Findings screen_messages(nlohmann::ordered_json&, const Policy&);

std::optional<std::string> screen_completion(const std::string& body, const Policy& policy,
                                             Findings& findings) {
    if (!policy.active())
        return std::nullopt;
    // ordered_json keeps the provider's member order when the reply is dumped again.
    auto parsed = util::parse_json<nlohmann::ordered_json>(body);
    auto* reply = std::get_if<nlohmann::ordered_json>(&parsed);
    if (!reply || !reply->is_object() || !reply->contains("choices") ||
        !(*reply)["choices"].is_array())
        return std::nullopt;
    bool changed = false;
    for (auto& choice : (*reply)["choices"]) {
        if (!choice.is_object() || !choice.contains("message"))
            continue;
        auto& message = choice["message"];
        if (!message.is_object() || !message.contains("content") || !message["content"].is_string())
            continue;
        auto screened = governance::screen_text(
            policy, message["content"].get_ref<const std::string&>(), findings);
        if (screened) {
            message["content"] = std::move(*screened);
            changed = true;
        }
    }
    // Returning nullopt tells the caller to send the provider's body byte for byte.
    if (!changed)
        return std::nullopt;
    // Invalid UTF-8 is replaced instead of making dump throw.
    return reply->dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string blocked_prompt(const governance::Rule& rule) {
    return "Blocked by the data-loss rule \"" + rule.id + "\" (" + rule.name +
           "): the request holds data this tenant does not send to a model";
}

std::string blocked_reply(const governance::Rule& rule) {
    return "Blocked by the data-loss rule \"" + rule.id + "\" (" + rule.name +
           "): the reply holds data this tenant does not pass on";
}

} // namespace zenlark::chat
