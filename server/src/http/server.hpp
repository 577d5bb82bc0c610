#pragma once

#include "api/router.hpp"
#include "config.hpp"
#include "runner/run_queue.hpp"

#include <memory>

namespace zenlark::http {

// The HTTP server: accepts connections, runs one session coroutine per
// connection (limits, time-outs, CORS, access log) and hands requests to the
// router: plain and deferred handlers on a pool of request workers, streaming
// handlers on the session. Deferred replies are awaited without a worker.
class Server {
  public:
    // `runs` must be stopped before the server is destroyed.
    Server(ServeOptions options, const Settings& settings, store::Store& store,
           runner::RunQueue& runs);
    ~Server();

    // Binds and listens, prints "listening on http://HOST:PORT", then serves
    // until SIGINT or SIGTERM. Returns the process exit code.
    int run();

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace zenlark::http
