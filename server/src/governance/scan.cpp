/*
 * Runs a policy's rules over a text and applies the policy's action. find_matches collects every
 * accepted match of each rule, then keeps a non-overlapping set by position. apply records the
 * rules it meets in Findings, marks a blocking rule under block, and splices in placeholders under
 * redact. screen_text chains the two for a whole text and returns a string only when redaction
 * replaced something.
 */
#include "governance/scan.hpp"

#include <algorithm>

namespace zenlark::governance {

std::vector<Match> find_matches(const Policy& policy, std::string_view text) {
    std::vector<Match> found;
    for (const auto* rule : policy.rules) {
        re2::StringPiece input(text.data(), text.size());
        re2::StringPiece hit;
        size_t from = 0;
        // from may equal text.size(), so an empty match at the very end is still tried; the loop
        // ends once from passes the end.
        while (from <= text.size() &&
               rule->pattern->Match(input, from, text.size(), RE2::UNANCHORED, &hit, 1)) {
            auto start = static_cast<size_t>(hit.data() - text.data());
            std::string_view matched(hit.data(), hit.size());
            // A match that the rule's accepts check rejects is skipped, but the search still moves
            // past it.
            if (!rule->accepts || rule->accepts(matched))
                found.push_back({rule, start, hit.size()});
            // An empty match advances the search by one, so the loop cannot stall on the same
            // position.
            from = start + std::max<size_t>(hit.size(), 1);
        }
    }
    // Sorted by start, with the longer match first on a tie, so the greedy pass keeps the
    // earliest, then longest. For example, [5,16) and [10,20) keep only the first, while [16,25)
    // is also kept because it starts at the previous end.
    std::sort(found.begin(), found.end(), [](const Match& a, const Match& b) {
        return a.start != b.start ? a.start < b.start : a.length > b.length;
    });
    std::vector<Match> kept;
    for (const auto& match : found)
        if (kept.empty() || match.start >= kept.back().end())
            kept.push_back(match);
    return kept;
}

void Findings::add(const Rule* rule) {
    if (std::find(rules.begin(), rules.end(), rule) == rules.end())
        rules.push_back(rule);
}

void Findings::merge(const Findings& other) {
    for (const auto* rule : other.rules)
        add(rule);
    if (!blocked_by)
        blocked_by = other.blocked_by;
}

std::string redaction(const Rule& rule) {
    return "[REDACTED:" + rule.id + "]";
}

std::string apply(const Policy& policy, std::string_view text, const std::vector<Match>& matches,
                  Findings& findings) {
    for (const auto& match : matches) {
        findings.add(match.rule);
        // Only the first match in position order becomes blocked_by, and one already set by an
        // earlier call on the same Findings is kept.
        if (policy.action == Action::Block && !findings.blocked_by)
            findings.blocked_by = match.rule;
    }
    if (policy.action != Action::Redact || matches.empty())
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    for (const auto& match : matches) {
        // With matches sorted and disjoint, as find_matches returns them, match.start is never
        // before at.
        out.append(text.substr(at, match.start - at));
        out += redaction(*match.rule);
        at = match.end();
    }
    out.append(text.substr(at));
    return out;
}

std::optional<std::string> screen_text(const Policy& policy, std::string_view text,
                                       Findings& findings) {
    if (!policy.active())
        return std::nullopt;
    auto matches = find_matches(policy, text);
    // With no match, the findings are left untouched and no copy of the text is made.
    if (matches.empty())
        return std::nullopt;
    auto out = apply(policy, text, matches, findings);
    // Under warn and block the findings are filled, but the caller keeps the original text.
    if (policy.action != Action::Redact)
        return std::nullopt;
    return out;
}

} // namespace zenlark::governance
