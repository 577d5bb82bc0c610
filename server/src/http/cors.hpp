#pragma once

#include "http/message.hpp"

#include <set>
#include <string>

namespace zenlark::http {

// Origins allowed to call the Gateway from a browser or the host's web view.
class CorsPolicy {
  public:
    // The host's scheme and the Vite dev server, plus the given own origins.
    explicit CorsPolicy(const std::set<std::string>& own_origins);

    bool allows(const std::string& origin) const { return m_origins.contains(origin); }
    bool is_preflight(const Request& request) const;
    Response preflight(const Request& request) const;
    // Adds Access-Control-Allow-Origin for an allowed Origin; nothing otherwise.
    void decorate(const Request& request, Response& response) const;

  private:
    std::set<std::string> m_origins;
};

} // namespace zenlark::http
