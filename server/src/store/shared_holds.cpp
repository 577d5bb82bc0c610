#include "store/shared_holds.hpp"

#include "store/store.hpp"
#include "util/crypto.hpp"
#include "util/time.hpp"

#include <iostream>

namespace zenlark::store {

SharedHolds::SharedHolds(Store& store, Reservations& reservations)
    : m_store(store), m_reservations(reservations), m_owner(util::uuid_v4()),
      m_keeper([this] { keep(); }) {}

SharedHolds::~SharedHolds() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_stop.notify_all();
    m_keeper.join();
    // What this process held is given back with it.
    try {
        m_store.write([&](Database& db) {
            db.prepare("DELETE FROM budget_holds WHERE owner = ?").bind(1, m_owner).run();
        });
    } catch (const std::exception& error) {
        std::cerr << "store: cannot withdraw this Gateway's budget holds (they lapse in "
                  << expiry.count() << " s): " << error.what() << std::endl;
    }
}

double SharedHolds::others(Database& db, const std::string& key) const {
    auto stmt = db.prepare("SELECT COALESCE(SUM(amount), 0) FROM budget_holds "
                           "WHERE tenant_id = ? AND owner <> ? AND renewed_at >= ?");
    stmt.bind(1, key).bind(2, m_owner).bind(3, util::iso_time(util::Clock::now() - expiry));
    stmt.step();
    return stmt.real(0);
}

void SharedHolds::publish(Database& db, const std::string& key, double amount) const {
    db.prepare(
          "INSERT INTO budget_holds (owner, tenant_id, amount, renewed_at) VALUES (?, ?, ?, ?) "
          "ON CONFLICT (owner, tenant_id) DO UPDATE SET amount = excluded.amount, "
          "renewed_at = excluded.renewed_at")
        .bind(1, m_owner)
        .bind(2, key)
        .bind(3, amount)
        .bind(4, util::now_iso())
        .run();
    m_published = true;
}

void SharedHolds::keep() {
    std::unique_lock lock(m_mutex);
    while (!m_stop.wait_for(lock, renewal, [this] { return m_stopping; })) {
        lock.unlock();
        try {
            renew();
        } catch (const std::exception& error) {
            std::cerr << "store: publishing budget holds: " << error.what() << std::endl;
        }
        lock.lock();
    }
}

// Under the reservations' lock, as an admission takes it before its write: no
// admission's published rise can be overwritten by an older figure here. Our
// rows are replaced as a whole in one transaction, which other Gateways read
// under the same write lock.
void SharedHolds::renew() {
    m_reservations.publish([&](const auto& held) {
        if (held.empty() && !m_published)
            return;
        m_store.write([&](Database& db) {
            db.prepare("DELETE FROM budget_holds WHERE owner = ?").bind(1, m_owner).run();
            for (const auto& [key, amount] : held)
                publish(db, key, amount);
        });
        if (held.empty())
            m_published = false;
    });
}

} // namespace zenlark::store
