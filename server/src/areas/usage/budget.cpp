#include "areas/usage/budget.hpp"

#include "areas/usage/table.hpp"
#include "util/time.hpp"

#include <optional>
#include <utility>

namespace zenlark::areas::usage {

BudgetHold::BudgetHold(store::Reservations& reservations, std::string tenant_id, double amount)
    : m_reservations(&reservations), m_tenant_id(std::move(tenant_id)), m_amount(amount) {}

BudgetHold::BudgetHold(BudgetHold&& other) noexcept
    : m_reservations(std::exchange(other.m_reservations, nullptr)),
      m_tenant_id(std::move(other.m_tenant_id)), m_amount(other.m_amount) {}

BudgetHold::~BudgetHold() {
    if (m_reservations)
        m_reservations->give_back(m_tenant_id, m_amount);
}

void BudgetHold::settle_later(store::Store& store, std::function<void(store::Database&)> write) {
    store::BatchedWrites::Write queued{std::move(write), {}, 0};
    if (std::exchange(m_reservations, nullptr)) {
        queued.reserved_key = m_tenant_id;
        queued.reserved_amount = m_amount;
    }
    store.batched_writes().queue(std::move(queued));
}

namespace {
std::optional<double> monthly_cap(store::Database& db, const std::string& tenant_id) {
    auto stmt = db.prepare("SELECT budget_monthly_usd FROM tenants WHERE id = ?");
    stmt.bind(1, tenant_id);
    if (!stmt.step())
        return std::nullopt;
    return stmt.optional_real(0);
}
} // namespace

std::variant<BudgetHold, BudgetRefusal>
reserve_budget(store::Store& store, const std::string& tenant_id, double estimate) {
    // The read happens under the reservations' lock: a call that records its
    // spend and then gives its share back cannot fall between the two figures.
    auto* shared = store.shared_holds();
    bool admitted = store.reservations().take(tenant_id, estimate, [&](double held) {
        auto within = [&](store::Database& db) {
            auto cap = monthly_cap(db, tenant_id);
            if (!cap)
                return true;
            double others = shared ? shared->others(db, tenant_id) : 0;
            if (month_spend(db, tenant_id, month_of(util::now_iso())) + held + others >= *cap)
                return false;
            if (shared)
                shared->publish(db, tenant_id, held + estimate);
            return true;
        };
        if (!shared)
            return store.read(within);
        // Most tenants have no cap, and admitting them needs no write.
        if (!store.read([&](store::Database& db) { return monthly_cap(db, tenant_id); }))
            return true;
        // With other Gateways on the database, the check and this Gateway's
        // new hold are one write, so two Gateways never admit into the same
        // room.
        return store.write(within);
    });
    if (!admitted)
        return BudgetRefusal{"Budget Exceeded: this tenant has used its monthly budget"};
    return BudgetHold(store.reservations(), tenant_id, estimate);
}

} // namespace zenlark::areas::usage
