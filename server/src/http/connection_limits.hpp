#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace zenlark::http {

// Open client connections, in total and per client address, against their
// caps. Thread-safe.
class ConnectionLimits {
  public:
    ConnectionLimits(size_t total, size_t per_address);

    // Holds one connection's place and gives it back when destroyed.
    class Slot {
      public:
        Slot(ConnectionLimits& limits, std::string address)
            : m_limits(&limits), m_address(std::move(address)) {}
        Slot(Slot&& other) noexcept
            : m_limits(std::exchange(other.m_limits, nullptr)),
              m_address(std::move(other.m_address)) {}
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        Slot& operator=(Slot&&) = delete;
        ~Slot();

      private:
        ConnectionLimits* m_limits;
        std::string m_address;
    };

    // A place for a new connection from `address`; nothing when a cap is reached.
    std::optional<Slot> admit(const std::string& address);
    // Three quarters or more of the total in use: idle connections should go.
    bool crowded() const;

  private:
    void release(const std::string& address);

    size_t m_total_cap;
    size_t m_address_cap;
    mutable std::mutex m_mutex;
    size_t m_open = 0;
    std::map<std::string, size_t> m_by_address;
};

// Raises the soft limit on open files to the hard one and returns how many
// client connections fit in it (at most `wanted`): a relayed chat holds two
// descriptors, and the store and the listener need some of their own.
size_t connections_that_fit(size_t wanted);

} // namespace zenlark::http
