/*
 * Builds the texts of a compacted memory entry from a group of events. digest lists each event's
 * first line under its kind without a model. summary_messages frames the group as a system and
 * user chat for a model. read_summary parses the model's reply, falling back to the digest's title
 * when the reply's first line is empty.
 */
#include "areas/memory/digest.hpp"

#include "util/text.hpp"

#include <map>
#include <set>

namespace zenlark::areas::memory {

using json = nlohmann::json;

namespace {

constexpr size_t line_length = 120; // characters of an event's first line in a digest
constexpr size_t title_length = 200;

const char* summary_prompt =
    "You fold raw memory events into one curated memory entry. Reply with a short title "
    "(at most 80 characters) on the first line, then a blank line, then a concise Markdown "
    "summary of what the events establish: facts, decisions, preferences and open items. "
    "Say nothing the events do not say.";

// Cuts to `length` characters without splitting a UTF-8 sequence.
std::string cut(const std::string& text, size_t length) {
    // Counts only lead bytes, since continuation bytes match 10xxxxxx, so the cut falls just
    // before the first character past the limit. With length 3, "abcd" becomes "abc…", while a
    // text of exactly 3 characters is returned unchanged.
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        if (characters++ == length)
            return text.substr(0, i) + "…";
    }
    return text;
}

std::string first_line(const std::string& text) {
    auto trimmed = util::trim(text);
    // Keeps only the text before the first newline, then cuts it to 120 characters.
    return cut(trimmed.substr(0, trimmed.find('\n')), line_length);
}

std::string scope_name(const EventGroup& group) {
    return group.scope +
           (group.scope_ref && !group.scope_ref->empty() ? " " + *group.scope_ref : "");
}

std::vector<std::string> kinds_of(const EventGroup& group) {
    std::set<std::string> kinds;
    for (const auto& event : group.events)
        kinds.insert(event.kind);
    return {kinds.begin(), kinds.end()};
}

} // namespace

Folded digest(const EventGroup& group) {
    // Requires a non-empty group whose events are oldest first, because front() and back() give
    // the date range.
    std::map<std::string, std::vector<const Event*>> by_kind;
    for (const auto& event : group.events)
        by_kind[event.kind].push_back(&event);
    auto count = group.events.size();
    std::string summary = "Events from " + group.events.front().occurred_at + " to " +
                          group.events.back().occurred_at + ".\n";
    // Kinds come out in std::map order, that is sorted, and the events within a kind keep the
    // group's order.
    for (const auto& [kind, events] : by_kind) {
        summary += "\n## " + kind + " (" + std::to_string(events.size()) + ")\n";
        for (const auto* event : events)
            summary += "- " + first_line(event->body) + "\n";
    }
    // For example, 3 events in scope project with ref "alpha" give the title "3 events in project
    // alpha"; a missing or empty ref adds nothing.
    return {std::to_string(count) + (count == 1 ? " event" : " events") + " in " +
                scope_name(group),
            summary, kinds_of(group)};
}

json summary_messages(const EventGroup& group) {
    std::string events = "Scope: " + scope_name(group) + "\n\nEvents, oldest first:\n";
    for (const auto& event : group.events)
        events += "- " + event.occurred_at + " [" + event.kind + "]" +
                  (event.source ? " (" + *event.source + ")" : "") + ": " + event.body + "\n";
    return json::array({{{"role", "system"}, {"content", summary_prompt}},
                        {{"role", "user"}, {"content", events}}});
}

std::optional<Folded> read_summary(const std::string& reply, const EventGroup& group) {
    auto text = util::trim(reply);
    if (text.empty())
        return std::nullopt;
    auto end = text.find('\n');
    // Markdown heading and emphasis marks are trimmed from the title along with whitespace, so "#
    // Plan" becomes "Plan".
    auto title = util::trim(text.substr(0, end), " \t\r#*");
    auto summary = end == std::string::npos ? std::string{} : util::trim(text.substr(end + 1));
    if (title.empty())
        title = digest(group).title;
    // A reply holding only a title line uses the title as its summary, so the entry's required
    // summary is not left empty.
    return Folded{cut(title, title_length), summary.empty() ? title : summary, kinds_of(group)};
}

} // namespace zenlark::areas::memory
