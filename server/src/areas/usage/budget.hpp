#pragma once

#include "store/store.hpp"

#include <functional>
#include <string>
#include <utility>
#include <variant>

namespace zenlark::areas::usage {

// A share of a tenant's monthly budget held for one model call from admission
// until its usage is recorded. Destroying it gives the share back, so a call
// that fails or is cut off holds nothing; a call that spent records its usage
// through settle(), so admissions see the spend or the hold, never both nor
// neither.
class BudgetHold {
  public:
    BudgetHold(store::Reservations& reservations, std::string tenant_id, double amount);
    ~BudgetHold();
    BudgetHold(BudgetHold&& other) noexcept;
    BudgetHold& operator=(BudgetHold&&) = delete;
    BudgetHold(const BudgetHold&) = delete;
    BudgetHold& operator=(const BudgetHold&) = delete;

    // Records the call's spend with `record` and gives the hold back as one
    // step (see store::Reservations::settle); the hold is empty afterwards.
    template <class Record> void settle(Record&& record) {
        if (auto* reservations = std::exchange(m_reservations, nullptr))
            reservations->settle(m_tenant_id, m_amount, std::forward<Record>(record));
        else
            record();
    }
    // The same, with `write` queued to the store's batched writes: the hold
    // goes when its batch commits.
    void settle_later(store::Store& store, std::function<void(store::Database&)> write);

  private:
    store::Reservations* m_reservations;
    std::string m_tenant_id;
    double m_amount;
};

struct BudgetRefusal {
    std::string message;
};

// Admits a call estimated at `estimate` when the spend recorded this month
// plus what admitted calls hold, on every Gateway sharing the database, is
// below the tenant's cap (no cap: always). Concurrent callers together pass
// the cap by at most one estimate. Blocks on one short read (a short write
// when Gateways share the database); runs on a worker.
std::variant<BudgetHold, BudgetRefusal>
reserve_budget(store::Store& store, const std::string& tenant_id, double estimate);

} // namespace zenlark::areas::usage
