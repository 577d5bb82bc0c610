#pragma once

#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zenlark::store {

// Amounts held in memory per key for work that has been admitted but not yet
// recorded (a tenant's estimated spend of model calls in flight), kept beside
// the database they are checked against. Thread-safe.
class Reservations {
  public:
    // Under one lock, `admit(held)` is given the amount the key already holds
    // and says whether `amount` more may be taken. Returns whether it was taken.
    template <class Admit> bool take(const std::string& key, double amount, Admit&& admit) {
        std::lock_guard lock(m_mutex);
        auto held = m_held.find(key);
        if (!admit(held == m_held.end() ? 0.0 : held->second))
            return false;
        m_held[key] += amount;
        return true;
    }

    // Waits for any take() in progress, so a figure recorded before this call
    // is seen by the next admission even if that one read the store earlier.
    void give_back(const std::string& key, double amount);

    // Runs `record` (which stores the figure `amount` stood for) and gives the
    // amount back under one lock, so no admission counts the figure twice (as
    // recorded and as held) nor misses it. The amount goes back even if
    // `record` throws.
    template <class Record> void settle(const std::string& key, double amount, Record&& record) {
        settle_all({{key, amount}}, std::forward<Record>(record));
    }

    // settle() for several amounts at once.
    template <class Record>
    void settle_all(const std::vector<std::pair<std::string, double>>& amounts, Record&& record) {
        std::lock_guard lock(m_mutex);
        try {
            record();
        } catch (...) {
            for (const auto& [key, amount] : amounts)
                release(key, amount);
            throw;
        }
        for (const auto& [key, amount] : amounts)
            release(key, amount);
    }

    // Runs `publish` with every key's held amount, under the lock, so no
    // admission changes the figures until it returns.
    template <class Publish> void publish(Publish&& publish) {
        std::lock_guard lock(m_mutex);
        publish(std::as_const(m_held));
    }

  private:
    void release(const std::string& key, double amount);

    std::mutex m_mutex;
    std::unordered_map<std::string, double> m_held;
};

} // namespace zenlark::store
