#include "governance/stream_hold.hpp"

namespace zenlark::governance {

namespace {
// The first position at or after `at` that starts a UTF-8 character. The
// patterns are ASCII, so a character that straddles the boundary can be let
// go whole.
size_t character_start(const std::string& text, size_t at) {
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        ++at;
    return at;
}
} // namespace

std::string StreamHold::release(size_t boundary) {
    // A match that starts before the boundary is complete: it is at most
    // hold_back() long and the text holds that much after its start.
    auto matches = find_matches(m_policy, m_held);
    std::vector<Match> settled;
    size_t cut = boundary;
    for (const auto& match : matches) {
        if (match.start >= boundary)
            break;
        settled.push_back(match);
        cut = std::max(cut, match.end());
    }
    cut = character_start(m_held, cut);
    auto out = apply(m_policy, std::string_view(m_held).substr(0, cut), settled, m_findings);
    m_held.erase(0, cut);
    if (blocked()) {
        m_held.clear();
        return {};
    }
    return out;
}

std::string StreamHold::feed(std::string_view piece) {
    if (blocked())
        return {};
    if (!m_policy.active())
        return std::string(piece);
    m_held.append(piece);
    auto hold = m_policy.hold_back();
    if (m_held.size() <= hold)
        return {};
    return release(m_held.size() - hold);
}

std::string StreamHold::finish() {
    if (blocked() || m_held.empty())
        return {};
    return release(m_held.size());
}

} // namespace zenlark::governance
