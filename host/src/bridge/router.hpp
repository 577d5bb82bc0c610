#pragma once

#include <map>
#include <string>
#include <vector>

#include "bridge/permissions.hpp"
#include "bridge/request.hpp"

namespace zenlark {

// Routes checked requests to the plug-in that registered the command.
class Router {
  public:
    // Handles "plugin:channel|taken" itself: the document's reports on its channels.
    Router(const PermissionSet& permissions, std::string trusted_origin);

    void add(std::string command, Handler handler);
    // Main thread. A refused request, one whose arguments do not match the command's
    // schema, and a failing one are answered with an error, never thrown.
    void dispatch(const Request& request, Reply reply) const;
    std::vector<std::string> handled_commands() const;
    // Main thread. The platform layer files every channel it opens for a web view.
    ChannelRegistry& channels() { return m_channels; }

  private:
    const PermissionSet& m_permissions;
    std::string m_trusted_origin;
    std::map<std::string, Handler, std::less<>> m_handlers;
    ChannelRegistry m_channels;
};

} // namespace zenlark
