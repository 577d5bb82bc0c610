#pragma once

#include "governance/policy.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zenlark::governance {

struct Match {
    const Rule* rule;
    size_t start;
    size_t length;
    size_t end() const { return start + length; }
};

// The matches of the policy's rules in `text`, by position; where two
// overlap, the earlier (then the longer) one stands.
std::vector<Match> find_matches(const Policy& policy, std::string_view text);

// What screening found, for the audit: rule ids in the order first met,
// never the matched text.
struct Findings {
    std::vector<const Rule*> rules;
    const Rule* blocked_by = nullptr; // set under "block"

    void add(const Rule* rule);
    void merge(const Findings& other);
    bool any() const { return !rules.empty(); }
};

// `text` with the policy applied to `matches` (from find_matches over the
// same text): under "redact" each match becomes "[REDACTED:<rule id>]";
// under "warn" and "block" the text is unchanged (a block is the caller's to
// enforce through `findings.blocked_by`).
std::string apply(const Policy& policy, std::string_view text, const std::vector<Match>& matches,
                  Findings& findings);

// find_matches and apply in one; nothing is copied when no rule matches.
// Returns nothing when the text stays as it is.
std::optional<std::string> screen_text(const Policy& policy, std::string_view text,
                                       Findings& findings);

std::string redaction(const Rule& rule); // "[REDACTED:<id>]"

} // namespace zenlark::governance
