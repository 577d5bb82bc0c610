#pragma once

#include "store/batched_writes.hpp"
#include "store/database.hpp"
#include "store/reservations.hpp"

#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

namespace zenlark::store {

// The Gateway's SQLite file with a small pool of connections. Calls block, so
// the server runs them on its worker pool, never on an I/O thread.
// Thread-safe: each call borrows a connection for its duration.
class Store {
  public:
    // Opens (creating when missing) <data_dir>/gateway.db and migrates it.
    explicit Store(const std::filesystem::path& data_dir);

    // Work admitted against this database and not yet recorded in it.
    Reservations& reservations() { return m_reservations; }
    // Writes committed in the background, in batches.
    BatchedWrites& batched_writes() { return m_batched_writes; }

    static std::filesystem::path database_path(const std::filesystem::path& data_dir) {
        return data_dir / "gateway.db";
    }

    // Runs fn(Database&) on a borrowed connection (reads, or single-statement writes).
    template <class F> auto read(F&& fn) {
        Lease lease(*this);
        return fn(*lease.db);
    }

    // Runs fn(Database&) inside BEGIN IMMEDIATE ... COMMIT; an exception rolls back.
    template <class F> auto write(F&& fn) {
        // Writers queue here rather than in SQLite's busy handler, which
        // sleeps in steps of milliseconds while it waits for the lock.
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

    std::string m_path;
    std::mutex m_mutex;
    std::mutex m_write_mutex;
    std::vector<std::unique_ptr<Database>> m_idle;
    Reservations m_reservations;
    BatchedWrites m_batched_writes{*this}; // last: its thread stops before the rest goes
};

} // namespace zenlark::store
