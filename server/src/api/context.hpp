#pragma once

#include "auth/accounts.hpp"
#include "config.hpp"
#include "http/message.hpp"
#include "store/store.hpp"

#include <optional>
#include <string>
#include <vector>

namespace zenlark::runner {
class RunQueue;
}

namespace zenlark::api {

// Facts about the running server that handlers may need.
struct ServerInfo {
    bool listens_on_loopback = true;
    std::string listen_origin; // http://HOST:PORT as bound
    // Origins the Gateway's own pages are served from: the listen origin, the
    // public URL and, on loopback, each local name with the port.
    std::vector<std::string> own_origins;
};

// Everything a handler may touch. Handlers run on a worker thread and may block
// on the store. `principal` is set for routes that require an API key.
struct Context {
    store::Store& store;
    const Settings& settings;
    const ServerInfo& server;
    runner::RunQueue& runs; // where runs are queued; never run on a request worker
    std::optional<auth::Principal> principal;

    // The tenant of the authenticated caller. Every query a handler makes is
    // scoped by it; a row of another tenant is answered as not found.
    const std::string& tenant_id() const { return principal->tenant_id; }
};

// Whether the caller is one of the tenant's administrators, as the store
// says now (never cached: a changed role holds from the next request on).
bool is_admin(Context& ctx);

// 403 for a member asking what only an administrator may do.
http::Response admin_only();

} // namespace zenlark::api
