/*
 * Queues writes from any thread and commits them in batches on one background thread started by
 * the first queue(). m_queued and m_committed count writes ever queued and committed, so flush()
 * waits for the committed count to reach the queued count it saw. run() takes the whole queue per
 * batch and commits outside the lock, so queue() never waits on the database. The destructor sets
 * m_stopping, and run() still drains the queue before returning.
 */
#include "store/batched_writes.hpp"

#include "store/store.hpp"

#include <iostream>

namespace zenlark::store {

BatchedWrites::BatchedWrites(Store& store) : m_store(store) {}

BatchedWrites::~BatchedWrites() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    // Not joinable when nothing was ever queued.
    if (m_thread.joinable())
        m_thread.join();
}

void BatchedWrites::queue(Write write) {
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(write));
        ++m_queued;
        // Started under the lock so two first writes cannot both start a thread.
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_changed.notify_all();
}

void BatchedWrites::flush() {
    std::unique_lock lock(m_mutex);
    // Writes queued after flush() starts are not waited for.
    auto target = m_queued;
    m_changed.wait(lock, [&] { return m_committed >= target; });
}

void BatchedWrites::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
        // Reached with a non-empty queue only by committing it, so stopping never drops queued
        // writes.
        if (m_queue.empty())
            return;
        std::vector<Write> batch(std::make_move_iterator(m_queue.begin()),
                                 std::make_move_iterator(m_queue.end()));
        m_queue.clear();
        lock.unlock();
        commit(batch);
        lock.lock();
        m_committed += batch.size();
        m_changed.notify_all();
    }
}

void BatchedWrites::commit(std::vector<Write>& batch) {
    std::vector<std::pair<std::string, double>> reserved;
    for (const auto& write : batch)
        if (!write.reserved_key.empty())
            reserved.emplace_back(write.reserved_key, write.reserved_amount);
    m_store.reservations().settle_all(reserved, [&] {
        // On failure the batch is retried one write per transaction, so only the failing write is
        // lost and logged.
        try {
            m_store.write([&](Database& db) {
                for (auto& write : batch)
                    write.apply(db);
            });
        } catch (const std::exception&) {
            // One bad write must not cost the others theirs.
            for (auto& write : batch) {
                try {
                    m_store.write([&](Database& db) { write.apply(db); });
                } catch (const std::exception& error) {
                    std::cerr << "store: a queued write failed: " << error.what() << std::endl;
                }
            }
        }
    });
}

} // namespace zenlark::store
