#pragma once

#include "api/router.hpp"
#include "runner/run_queue.hpp"
#include "support/test_support.hpp"

#include <memory>

namespace zenlark::fixture {

// The Gateway's router, store and settings in this process: a request goes in
// and a response comes out, as the server would answer it, without a socket.
// Settings are read from the environment and the data dir at construction.
class InProcessGateway {
  public:
    explicit InProcessGateway(const std::filesystem::path& data_dir);
    ~InProcessGateway();
    InProcessGateway(const InProcessGateway&) = delete;
    InProcessGateway& operator=(const InProcessGateway&) = delete;

    // A key for a new or existing user of the tenant, as `key create` makes it.
    std::string create_key(const std::string& tenant, const std::string& email) const;

    // `target` is a path with an optional query, as on the request line. A
    // deferred route's reply is waited for here.
    HttpReply request(const std::string& method, const std::string& target,
                      const std::map<std::string, std::string>& headers = {},
                      const std::string& body = {}) const;

  private:
    std::unique_ptr<store::Store> m_store;
    Settings m_settings;
    std::unique_ptr<runner::RunQueue> m_runs;
    api::ServerInfo m_info;
    api::Router m_router = api::make_router();
};

} // namespace zenlark::fixture
