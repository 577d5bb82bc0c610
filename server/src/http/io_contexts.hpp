#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <memory>
#include <vector>

namespace zenlark::http {

// One I/O context per core, each run by one thread. A connection is handed to
// one context for its whole life, so its session never runs on two threads
// at once and needs no locking of its own; the contexts share nothing.
class IoContexts {
  public:
    // At least one; `count` 0 means one per core.
    explicit IoContexts(size_t count = 0);

    // The context listeners and signals live on.
    boost::asio::io_context& first() { return *m_contexts.front(); }
    // The next context for a new connection, in turn.
    boost::asio::io_context& next();
    size_t size() const { return m_contexts.size(); }

    // Runs every context, the first on the calling thread, until stop().
    void run();
    void stop();

  private:
    using Guard = boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;
    std::vector<std::unique_ptr<boost::asio::io_context>> m_contexts;
    std::vector<Guard> m_guards; // keeps idle contexts running
    size_t m_next = 0;           // used by the accepting thread only
};

} // namespace zenlark::http
