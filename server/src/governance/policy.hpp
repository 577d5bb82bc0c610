#pragma once

#include "governance/rules.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zenlark::governance {

enum class Action { Warn, Redact, Block };

std::string_view action_name(Action action);

// What a tenant's data-loss settings ask for: the rules in force and what a
// match does. No rule in force means the text passes unread.
struct Policy {
    Action action = Action::Warn;
    std::vector<const Rule*> rules;

    bool active() const { return !rules.empty(); }
    // How much of a stream must be held back to see any match whole.
    size_t hold_back() const;
};

// From the tenant's `dlp_enabled` (1: on) and `dlp_policy` (JSON text:
// {"action": "warn"|"redact"|"block", "disabledRules": [ids]}). A policy text
// that is missing or does not parse, or an unknown action, reads as "warn"
// with every rule on: an unreadable setting must not switch protection off.
Policy policy_from(bool enabled, const std::optional<std::string>& policy_text);

} // namespace zenlark::governance
