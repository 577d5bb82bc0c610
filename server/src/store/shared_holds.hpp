#pragma once

#include "store/database.hpp"
#include "store/reservations.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace zenlark::store {

class Store;

// On a database several Gateways share, what each one holds for work in
// flight (budget holds of model calls) is published in `budget_holds`, so an
// admission on any Gateway counts the others' holds too. A rise is published
// in the admitting transaction; falls follow within a second (counting a hold
// a moment too long only refuses sooner). A Gateway that dies stops renewing
// its rows, and they stop counting after `expiry`.
class SharedHolds {
  public:
    static constexpr auto renewal = std::chrono::seconds(1);
    static constexpr auto expiry = std::chrono::seconds(30);

    SharedHolds(Store& store, Reservations& reservations);
    ~SharedHolds();
    SharedHolds(const SharedHolds&) = delete;
    SharedHolds& operator=(const SharedHolds&) = delete;

    // Inside a write transaction: what the other Gateways hold for `key`.
    double others(Database& db, const std::string& key) const;
    // Inside a write transaction: this Gateway now holds `amount` for `key`.
    void publish(Database& db, const std::string& key, double amount) const;

  private:
    void keep();
    void renew();

    Store& m_store;
    Reservations& m_reservations;
    const std::string m_owner;
    mutable std::atomic<bool> m_published{false}; // rows of ours may exist
    std::mutex m_mutex;
    std::condition_variable m_stop;
    bool m_stopping = false;
    std::thread m_keeper; // last: starts once the rest is ready
};

} // namespace zenlark::store
