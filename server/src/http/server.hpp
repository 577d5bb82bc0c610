#pragma once

#include "api/router.hpp"
#include "config.hpp"

#include <memory>

namespace zenlark::http {

// The HTTP server: accepts connections, runs one session coroutine per
// connection (limits, time-outs, CORS, access log) and hands requests to the
// router on a worker pool. Chat completions are relayed by the chat module.
class Server {
  public:
    Server(ServeOptions options, const Settings& settings, store::Store& store);
    ~Server();

    // Binds and listens, prints "listening on http://HOST:PORT", then serves
    // until SIGINT or SIGTERM. Returns the process exit code.
    int run();

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace zenlark::http
