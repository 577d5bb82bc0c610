/*
 * Turns a tenant's stored data-loss settings into a Policy: the action comes from the JSON's
 * "action" field, and the rules are the built-in ones minus those listed in "disabledRules".
 * Malformed settings fall back to warn with the rules on. hold_back gives the longest match bound
 * among the rules in force, which stream screening uses as its lookahead.
 */
#include "governance/policy.hpp"

#include "util/json.hpp"

#include <algorithm>

namespace zenlark::governance {

std::string_view action_name(Action action) {
    switch (action) {
    case Action::Redact:
        return "redact";
    case Action::Block:
        return "block";
    case Action::Warn:
        // Warn breaks out to the shared return, so any value outside the three cases is also named
        // "warn".
        break;
    }
    return "warn";
}

size_t Policy::hold_back() const {
    // Zero when no rule is in force; with only ssn (11) and aws_key (20) on, the hold is 20.
    size_t most = 0;
    for (const auto* rule : rules)
        most = std::max(most, rule->longest);
    return most;
}

namespace {
Action read_action(const nlohmann::json& policy) {
    if (!policy.contains("action") || !policy["action"].is_string())
        return Action::Warn;
    const auto& action = policy["action"].get_ref<const std::string&>();
    if (action == "redact")
        return Action::Redact;
    if (action == "block")
        return Action::Block;
    return Action::Warn;
}

bool switched_off(const nlohmann::json& policy, const std::string& id) {
    if (!policy.contains("disabledRules") || !policy["disabledRules"].is_array())
        return false;
    const auto& off = policy["disabledRules"];
    // Compares JSON values, so an id listed as a number or other non-string never matches, and
    // that rule stays on.
    return std::find(off.begin(), off.end(), nlohmann::json(id)) != off.end();
}
} // namespace

Policy policy_from(bool enabled, const std::optional<std::string>& policy_text) {
    Policy policy;
    // A disabled tenant gets an empty rule list, so active() is false and its text is not
    // screened.
    if (!enabled)
        return policy;
    nlohmann::json settings = nlohmann::json::object();
    // A parse failure or a non-object value leaves settings empty, which reads as warn with no
    // rule disabled.
    if (policy_text)
        if (auto parsed = util::parse_json(*policy_text);
            auto* value = std::get_if<nlohmann::json>(&parsed))
            if (value->is_object())
                settings = std::move(*value);
    policy.action = read_action(settings);
    for (const auto& rule : rules())
        if (!switched_off(settings, rule.id))
            policy.rules.push_back(&rule);
    return policy;
}

} // namespace zenlark::governance
