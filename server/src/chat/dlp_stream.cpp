/*
 * pass splits incoming bytes into SSE events and runs each OpenAI chunk's choices through a
 * StreamHold kept per choice index. The text a hold releases replaces that choice's delta content.
 * "[DONE]" drains every hold first. The first hold that blocks stops all further output.
 */
#include "chat/dlp_stream.hpp"

#include "util/json.hpp"

namespace zenlark::chat {

using Json = nlohmann::ordered_json;

governance::StreamHold& StreamScreen::hold(int64_t index) {
    // try_emplace builds a hold only for a new index, and later chunks reuse that hold.
    return m_holds.try_emplace(index, m_policy).first->second;
}

governance::Findings StreamScreen::findings() const {
    governance::Findings all;
    for (const auto& [index, hold] : m_holds)
        all.merge(hold.findings());
    return all;
}

std::string StreamScreen::pass(const std::string& events) {
    // An inactive policy passes events through unparsed, so m_parser stays untouched.
    if (!m_policy.active() || events.empty())
        return events;
    std::string out;
    for (const auto& event : m_parser.feed(events)) {
        auto screened = screen_event(event);
        // Events screened before the block in this batch are still returned.
        if (m_blocked_by)
            break;
        out += screened;
    }
    return out;
}

std::string StreamScreen::flush() {
    std::string out;
    for (auto& [index, hold] : m_holds) {
        auto rest = hold.finish();
        if (hold.blocked()) {
            m_blocked_by = hold.findings().blocked_by;
            // Text already built for lower indices in this flush is dropped along with it.
            return {};
        }
        if (rest.empty())
            continue;
        Json chunk = m_template;
        chunk["choices"] = Json::array(
            {{{"index", index}, {"delta", {{"content", rest}}}, {"finish_reason", nullptr}}});
        out += sse_data(chunk.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
    return out;
}

std::string StreamScreen::screen_event(const SseEvent& event) {
    if (event.data == "[DONE]")
        return flush() + event.raw;
    auto parsed = util::parse_json<Json>(event.data);
    auto* chunk = std::get_if<Json>(&parsed);
    if (!chunk || !chunk->is_object() || !chunk->contains("choices") ||
        !(*chunk)["choices"].is_array())
        return event.raw;
    if (m_template.is_null()) {
        m_template = *chunk;
        // usage is removed as well, so flushed chunks never repeat the provider's usage.
        m_template.erase("choices");
        m_template.erase("usage");
    }
    for (auto& choice : (*chunk)["choices"]) {
        if (!choice.is_object())
            continue;
        // A missing or non-integer index counts as choice 0.
        auto index = choice.contains("index") && choice["index"].is_number_integer()
                         ? choice["index"].get<int64_t>()
                         : 0;
        auto& choice_hold = hold(index);
        bool has_delta = choice.contains("delta") && choice["delta"].is_object();
        bool has_text = has_delta && choice["delta"].contains("content") &&
                        choice["delta"]["content"].is_string();
        std::string released =
            has_text ? choice_hold.feed(choice["delta"]["content"].get_ref<const std::string&>())
                     : std::string{};
        // A finish drains the hold, so the choice's last text rides out with its finishing chunk.
        if (choice.contains("finish_reason") && !choice["finish_reason"].is_null())
            released += choice_hold.finish();
        if (choice_hold.blocked()) {
            m_blocked_by = choice_hold.findings().blocked_by;
            return {};
        }
        // Text chunks always get the released text, which may be empty. Others get content only if
        // finishing released some: for example, delta {} with finish "stop" and "abc" held becomes
        // delta {"content":"abc"}.
        if (has_text || !released.empty())
            choice["delta"]["content"] = std::move(released);
    }
    return sse_data(chunk->dump(-1, ' ', false, Json::error_handler_t::replace));
}

} // namespace zenlark::chat
