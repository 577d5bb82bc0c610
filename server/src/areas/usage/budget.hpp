#pragma once

#include "store/store.hpp"

#include <string>
#include <variant>

namespace zenlark::areas::usage {

// A share of a tenant's monthly budget held for one model call from admission
// until its usage is recorded. Destroying it gives the share back, so a call
// that fails or is cut off holds nothing; record the usage (committed) before
// the hold goes, or a concurrent admission could miss the spend.
class BudgetHold {
  public:
    BudgetHold(store::Reservations& reservations, std::string tenant_id, double amount);
    ~BudgetHold();
    BudgetHold(BudgetHold&& other) noexcept;
    BudgetHold& operator=(BudgetHold&&) = delete;
    BudgetHold(const BudgetHold&) = delete;
    BudgetHold& operator=(const BudgetHold&) = delete;

  private:
    store::Reservations* m_reservations;
    std::string m_tenant_id;
    double m_amount;
};

struct BudgetRefusal {
    std::string message;
};

// Admits a call estimated at `estimate` when the spend recorded this month
// plus what admitted calls hold is below the tenant's cap (no cap: always).
// Concurrent callers together pass the cap by at most one estimate. Blocks on
// one short read; runs on a worker.
std::variant<BudgetHold, BudgetRefusal>
reserve_budget(store::Store& store, const std::string& tenant_id, double estimate);

} // namespace zenlark::areas::usage
