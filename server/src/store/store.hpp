#pragma once

#include "store/batched_writes.hpp"
#include "store/database.hpp"
#include "store/reservations.hpp"
#include "store/shared_holds.hpp"

#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

namespace zenlark::store {

// The Gateway's database (a SQLite file, or PostgreSQL shared by several
// Gateways) with a small pool of connections. Calls block, so the server runs
// them on its worker pool, never on an I/O thread.
// Thread-safe: each call borrows a connection for its duration.
class Store {
  public:
    // Opens (creating when missing) <data_dir>/gateway.db and migrates it; the
    // data folder is made private to its owner.
    explicit Store(const std::filesystem::path& data_dir);
    // Opens the database (a SQLite file is created when missing, private to
    // its owner) and migrates it.
    explicit Store(const DatabaseUrl& url);

    Dialect dialect() const { return m_url.dialect; }

    // Work admitted against this database and not yet recorded in it.
    Reservations& reservations() { return m_reservations; }
    // Writes committed in the background, in batches.
    BatchedWrites& batched_writes() { return m_batched_writes; }
    // The holds of other Gateways sharing the database; null on SQLite, whose
    // file has one Gateway.
    SharedHolds* shared_holds() { return m_shared_holds.get(); }

    static std::filesystem::path database_path(const std::filesystem::path& data_dir) {
        return DatabaseUrl::sqlite_in(data_dir).target;
    }

    // Runs fn(Database&) on a borrowed connection (reads, or single-statement writes).
    template <class F> auto read(F&& fn) {
        Lease lease(*this);
        return fn(*lease.db);
    }

    // Runs fn(Database&) inside a write transaction; an exception rolls back.
    template <class F> auto write(F&& fn) {
        // Writers of this process queue here rather than in the database's
        // lock (SQLite's busy handler sleeps in steps of milliseconds).
        std::lock_guard writer(m_write_mutex);
        Lease lease(*this);
        WriteTransaction tx(*lease.db);
        if constexpr (std::is_void_v<decltype(fn(*lease.db))>) {
            fn(*lease.db);
            tx.commit();
        } else {
            auto result = fn(*lease.db);
            tx.commit();
            return result;
        }
    }

  private:
    struct Lease {
        explicit Lease(Store& store);
        ~Lease();
        Store& store;
        std::unique_ptr<Database> db;
    };

    DatabaseUrl m_url;
    std::mutex m_mutex;
    std::mutex m_write_mutex;
    std::vector<std::unique_ptr<Database>> m_idle;
    Reservations m_reservations;
    BatchedWrites m_batched_writes{*this};       // its thread stops before the rest goes
    std::unique_ptr<SharedHolds> m_shared_holds; // last: its keeper stops first
};

} // namespace zenlark::store
