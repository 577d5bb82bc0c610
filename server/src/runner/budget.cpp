/*
 * Refuses a run's model calls once the tenant's recorded spend reaches its monthly budget; a
 * missing tenant or non-numeric field refuses nothing.
 */
#include "runner/budget.hpp"

#include "store/accounts.hpp"

namespace zenlark::runner {

std::optional<std::string> budget_refusal(store::Database& db, const std::string& tenant_id) {
    auto tenant = store::tenant_record(db, tenant_id);
    // Equal counts as used up: 10.0 spent of 10.0 refuses.
    if (tenant && (*tenant)["budget_monthly_usd"].is_number() &&
        (*tenant)["budget_used_usd"].is_number() &&
        (*tenant)["budget_used_usd"].get<double>() >= (*tenant)["budget_monthly_usd"].get<double>())
        return "Budget Exceeded: this tenant has used its monthly budget";
    return std::nullopt;
}

} // namespace zenlark::runner
