/*
 * Reads one tenant's dlp_enabled and dlp_policy and builds its Policy; an unknown tenant gets the
 * default, empty Policy, so nothing is screened.
 */
#include "governance/tenant_policy.hpp"

namespace zenlark::governance {

Policy tenant_policy(store::Database& db, const std::string& tenant_id) {
    auto stmt = db.prepare("SELECT dlp_enabled, dlp_policy FROM tenants WHERE id = ?");
    stmt.bind(1, tenant_id);
    if (!stmt.step())
        return {};
    return policy_from(stmt.integer(0) == 1, stmt.optional_text(1));
}

} // namespace zenlark::governance
