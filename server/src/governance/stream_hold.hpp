#pragma once

#include "governance/scan.hpp"

#include <string>
#include <string_view>

namespace zenlark::governance {

// Screens one text that arrives in pieces (a streamed reply's content). It
// releases text once no match can still reach into it, holding back at most
// the policy's longest pattern (plus the rest of a UTF-8 character), so a
// match split across pieces is caught whole. Once blocked, nothing more is
// released.
class StreamHold {
  public:
    explicit StreamHold(const Policy& policy) : m_policy(policy) {}

    // The text that can go out now, screened.
    std::string feed(std::string_view piece);
    // Everything still held, screened: the text has ended.
    std::string finish();

    const Findings& findings() const { return m_findings; }
    bool blocked() const { return m_findings.blocked_by != nullptr; }
    size_t held() const { return m_held.size(); }

  private:
    std::string release(size_t boundary);

    const Policy& m_policy;
    std::string m_held;
    Findings m_findings;
};

} // namespace zenlark::governance
