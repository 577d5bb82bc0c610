/*
 * Applies the tenant's data-loss policy to one tool call. The constructor reads the policy once
 * for the caller's tenant. arguments() and result() walk the JSON and overwrite any string the
 * screen rewrites. Each records its findings as an enforcement before reporting a block. They
 * return a refusal text only when the findings name a blocking rule; redaction alone returns
 * nullopt and leaves the edited JSON in place.
 */
#include "areas/tools/tool_screen.hpp"

#include "governance/audit.hpp"
#include "governance/tenant_policy.hpp"

namespace zenlark::areas::tools {

using json = nlohmann::json;

namespace {
// Recurses through arrays and objects so every nested string is screened, while numbers, booleans
// and null pass untouched. A string is replaced only when screen_text returns new text, and every
// finding collects in the one Findings object.
void screen_strings(json& value, const governance::Policy& policy, governance::Findings& findings) {
    if (value.is_string()) {
        if (auto changed =
                governance::screen_text(policy, value.get_ref<const std::string&>(), findings))
            value = std::move(*changed);
    } else if (value.is_structured()) {
        for (auto& item : value)
            screen_strings(item, policy, findings);
    }
}

std::string blocked(const governance::Rule& rule, const char* what) {
    return "Blocked by the data-loss rule \"" + rule.id + "\" (" + rule.name + "): the tool " +
           what + " holds data this tenant does not pass on";
}
} // namespace

ToolScreen::ToolScreen(store::Store& store, const ToolCaller& caller)
    : m_store(store), m_caller(caller), m_policy(store.read([&](store::Database& db) {
          return governance::tenant_policy(db, caller.tenant_id);
      })) {}

void ToolScreen::audit(const char* direction, governance::Findings findings) {
    // A call with no findings writes nothing, so calls the policy leaves alone cost no write.
    if (!findings.any())
        return;
    governance::Enforcement enforcement{
        m_caller.tenant_id, m_caller.user_id, m_caller.request_id, "tool",
        direction,          m_policy.action,  std::move(findings)};
    m_store.write([&](store::Database& db) { governance::record_enforcement(db, enforcement); });
}

std::optional<std::string> ToolScreen::arguments(json& arguments) {
    if (!m_policy.active())
        return std::nullopt;
    governance::Findings findings;
    screen_strings(arguments, m_policy, findings);
    // The rule pointer is copied before findings is moved into audit, because the moved-from
    // object can no longer be relied on.
    const auto* blocked_by = findings.blocked_by;
    audit("arguments", std::move(findings));
    if (blocked_by)
        return blocked(*blocked_by, "call's arguments");
    return std::nullopt;
}

std::optional<std::string> ToolScreen::result(json& result) {
    // A result without a content array returns unscreened. Inside the array, only parts typed
    // "text" that carry a text member are screened.
    if (!m_policy.active() || !result.contains("content") || !result["content"].is_array())
        return std::nullopt;
    governance::Findings findings;
    for (auto& part : result["content"])
        if (part.is_object() && part.contains("type") && part["type"] == "text" &&
            part.contains("text"))
            screen_strings(part["text"], m_policy, findings);
    const auto* blocked_by = findings.blocked_by;
    audit("result", std::move(findings));
    if (blocked_by)
        return blocked(*blocked_by, "result");
    return std::nullopt;
}

} // namespace zenlark::areas::tools
