#pragma once

#include "store/database.hpp"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zenlark::store {

class Store;

// Writes nobody waits for (usage records), committed by one thread in
// batches of one transaction each: a reply never waits for a commit, and a
// burst of requests costs one commit rather than one each. A write may carry
// an amount reserved against the store (see Reservations), given back in the
// same step as its batch commits. Destroying the writer commits what is queued.
class BatchedWrites {
  public:
    struct Write {
        std::function<void(Database&)> apply;
        std::string reserved_key; // empty: nothing reserved
        double reserved_amount = 0;
    };

    explicit BatchedWrites(Store& store);
    ~BatchedWrites();
    BatchedWrites(const BatchedWrites&) = delete;
    BatchedWrites& operator=(const BatchedWrites&) = delete;

    void queue(Write write);
    // Blocks until everything queued before the call is committed.
    void flush();

  private:
    void run();
    void commit(std::vector<Write>& batch);

    Store& m_store;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Write> m_queue;
    size_t m_queued = 0, m_committed = 0;
    bool m_stopping = false;
    std::thread m_thread; // started with the first write
};

} // namespace zenlark::store
