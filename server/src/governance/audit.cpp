/*
 * Writes and reads the data-loss audit. record_enforcement turns one screening's Findings into one
 * dlp_audit row per rule found, and audit_rows returns a tenant's rows as JSON objects, newest
 * first. Each row stores the Enforcement's action, except under a block, where every rule other
 * than the blocking one is stored as warn.
 */
#include "governance/audit.hpp"

#include "util/crypto.hpp"
#include "util/time.hpp"

namespace zenlark::governance {

void record_enforcement(store::Database& db, const Enforcement& enforcement) {
    // Taken once before the loop, so every row of one enforcement carries the same created_at.
    auto now = util::now_iso();
    // An empty rule list writes no row at all; each row that is written gets a fresh uuid as its
    // id.
    for (const auto* rule : enforcement.findings.rules) {
        // Under "block" only the rule that stopped the text acted; the others
        // were found in text that never went anywhere.
        auto action = enforcement.findings.blocked_by && enforcement.findings.blocked_by != rule
                          ? Action::Warn
                          : enforcement.action;
        db.prepare("INSERT INTO dlp_audit (id, tenant_id, user_id, request_id, source, direction, "
                   "rule, action, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .bind(1, util::uuid_v4())
            .bind(2, enforcement.tenant_id)
            .bind(3, enforcement.user_id)
            .bind(4, enforcement.request_id)
            .bind(5, enforcement.source)
            .bind(6, enforcement.direction)
            .bind(7, rule->id)
            .bind(8, action_name(action))
            .bind(9, now)
            .run();
    }
}

nlohmann::json audit_rows(store::Database& db, const std::string& tenant_id, int64_t limit) {
    // Rows with the same created_at are ordered by rowid, so the rows of one enforcement come back
    // in reverse order of insertion.
    auto stmt = db.prepare("SELECT id, request_id, source, direction, rule, action, user_id, "
                           "created_at FROM dlp_audit WHERE tenant_id = ? "
                           "ORDER BY created_at DESC, rowid DESC LIMIT ?");
    stmt.bind(1, tenant_id).bind(2, limit);
    auto rows = nlohmann::json::array();
    while (stmt.step())
        rows.push_back({{"id", stmt.text(0)},
                        {"request_id", stmt.text(1)},
                        {"source", stmt.text(2)},
                        {"direction", stmt.text(3)},
                        {"rule", stmt.text(4)},
                        {"action", stmt.text(5)},
                        {"user_id", stmt.text(6)},
                        {"created_at", stmt.text(7)}});
    return rows;
}

} // namespace zenlark::governance
