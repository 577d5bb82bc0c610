#pragma once

#include "mcp/session.hpp"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace zenlark::mcp {

// Sessions kept open between requests, so that a connector's calls do not
// each pay for a connection and an initialize. One caller uses a session at a
// time (others for the same key wait); a session that failed is closed, and
// one idle for a few minutes or the least recently used past the bound goes.
// Thread-safe.
class SessionCache {
  public:
    static SessionCache& shared();

    // Runs `use` on the open session for `key`, made from `target` when none
    // is open. The key must change whenever the target does.
    Result<nlohmann::json> with_session(const std::string& key, const Target& target,
                                        std::chrono::seconds timeout,
                                        const std::function<Result<nlohmann::json>(Session&)>& use);

  private:
    struct Entry {
        std::mutex mutex;
        std::unique_ptr<Session> session;
        std::chrono::steady_clock::time_point used;
    };
    void drop_idle();

    std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<Entry>> m_entries;
};

} // namespace zenlark::mcp
