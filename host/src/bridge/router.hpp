#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "bridge/channel.hpp"
#include "bridge/permissions.hpp"
#include "util/result.hpp"

namespace zenlark {

struct Request {
    std::string command;
    nlohmann::json args;
    Sender sender;
    // Binds a channel id from the arguments to the sending web view.
    std::function<std::shared_ptr<Channel>(std::uint64_t id)> open_channel;

    // The channel passed as argument `name`, or an error when it is missing or malformed.
    Result<std::shared_ptr<Channel>> channel(std::string_view name) const;
};

// Called exactly once, on the main thread.
using Reply = std::function<void(Result<nlohmann::json>)>;
using Handler = std::function<void(const Request&, Reply)>;

// Routes checked requests to the plug-in that registered the command.
class Router {
  public:
    Router(const PermissionSet& permissions, std::string trusted_origin)
        : m_permissions(permissions), m_trusted_origin(std::move(trusted_origin)) {}

    void add(std::string command, Handler handler);
    // Main thread. A refused or failing request is answered with an error, never thrown.
    void dispatch(const Request& request, Reply reply) const;

  private:
    const PermissionSet& m_permissions;
    std::string m_trusted_origin;
    std::map<std::string, Handler, std::less<>> m_handlers;
};

} // namespace zenlark
