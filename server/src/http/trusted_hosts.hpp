#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zenlark::http {

// The names a Gateway listening on a loopback address answers to. A page on
// another domain that resolves to 127.0.0.1 (DNS rebinding) still sends its
// own name as Host, so refusing unknown names keeps it from reading anything.
class TrustedHosts {
  public:
    // `public_url` (may be empty) is the configured address clients use.
    TrustedHosts(uint16_t port, const std::string& public_url);

    // "127.0.0.1", "localhost" and "[::1]" with the port (alone only on port
    // 80), or the public URL's host; case does not matter.
    bool allows(std::string_view host) const;
    // The origins of the Gateway's own pages under those names.
    const std::vector<std::string>& origins() const { return m_origins; }

  private:
    std::set<std::string> m_hosts;
    std::vector<std::string> m_origins;
};

} // namespace zenlark::http
