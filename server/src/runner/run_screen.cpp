/*
 * Applies a tenant's data-loss policy to one run's model call. The policy is read once, when the
 * screen is built. Each prompt or reply screening writes its findings to the audit trail under the
 * run's id before any block is reported.
 */
#include "runner/run_screen.hpp"

#include "chat/dlp.hpp"
#include "governance/audit.hpp"
#include "governance/tenant_policy.hpp"

namespace zenlark::runner {

RunScreen::RunScreen(store::Store& store, const areas::runs::ClaimedRun& run)
    : m_store(store), m_run(run), m_policy(store.read([&](store::Database& db) {
          return governance::tenant_policy(db, run.tenant_id);
      })) {}

void RunScreen::audit(const char* direction, governance::Findings findings) {
    if (!findings.any())
        return;
    governance::Enforcement enforcement{m_run.tenant_id, m_run.user_id,   m_run.id,           "run",
                                        direction,       m_policy.action, std::move(findings)};
    m_store.write([&](store::Database& db) { governance::record_enforcement(db, enforcement); });
}

std::optional<std::string> RunScreen::prompt(nlohmann::json& messages) {
    auto findings = chat::screen_messages(messages, m_policy);
    // Taken before findings is moved into audit, so the block can still be reported afterwards.
    const auto* blocked = findings.blocked_by;
    audit("prompt", std::move(findings));
    if (blocked)
        return chat::blocked_prompt(*blocked);
    return std::nullopt;
}

std::optional<std::string> RunScreen::reply(std::string& text) {
    governance::Findings findings;
    auto screened = governance::screen_text(m_policy, text, findings);
    const auto* blocked = findings.blocked_by;
    audit("reply", std::move(findings));
    if (blocked)
        return chat::blocked_reply(*blocked);
    // The screened text replaces the original only when the policy changed it and no rule blocked.
    if (screened)
        text = std::move(*screened);
    return std::nullopt;
}

} // namespace zenlark::runner
