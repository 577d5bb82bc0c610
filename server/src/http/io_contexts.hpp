#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <memory>
#include <vector>

namespace zenlark::http {

// One I/O context per core, each run by one thread. A connection is handed to
// one context for its whole life, so its session never runs on two threads
// at once and needs no locking of its own. Upstream keep-alive connections
// are pooled per context (UpstreamPool) and so stay on the thread that made
// them. What sessions on different contexts do share (the store and its
// reservations and batched writes, the key cache, the run queue, connection
// limits) was already reached from the request workers and locks itself.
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
