/*
 * Builds the set of Host values and page origins that a loopback listener accepts: the three
 * loopback names with the port, plus the authority of the configured public URL. Hosts are stored
 * lower-cased and looked up lower-cased.
 */
#include "http/trusted_hosts.hpp"

#include <algorithm>
#include <cctype>

namespace zenlark::http {

namespace {
std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}
} // namespace

TrustedHosts::TrustedHosts(uint16_t port, const std::string& public_url) {
    auto with_port = ":" + std::to_string(port);
    for (const char* name : {"127.0.0.1", "localhost", "[::1]"}) {
        m_hosts.insert(name + with_port);
        // Browsers leave the default port out of Host.
        if (port == 80)
            m_hosts.insert(name);
        m_origins.push_back("http://" + std::string(name) + with_port);
    }
    auto scheme_end = public_url.find("://");
    if (scheme_end == std::string::npos)
        return;
    auto authority = lower(public_url.substr(scheme_end + 3));
    authority = authority.substr(0, authority.find('/'));
    if (authority.empty())
        return;
    m_hosts.insert(authority);
    // For "[::1]:8080" the search for ':' starts at ']', so only the port's colon counts. Without
    // brackets it starts at 0.
    auto bracket = authority.rfind(']'); // an IPv6 address holds colons of its own
    bool has_port =
        authority.find(':', bracket == std::string::npos ? 0 : bracket) != std::string::npos;
    if (!has_port)
        m_hosts.insert(authority + (public_url.rfind("https", 0) == 0 ? ":443" : ":80"));
    // The origin is stored as configured, without lower-casing and without removing any path.
    m_origins.push_back(public_url);
}

bool TrustedHosts::allows(std::string_view host) const {
    return m_hosts.contains(lower(host));
}

} // namespace zenlark::http
