#include "mcp/target.hpp"

namespace zenlark::mcp {

Result<Target> target_of(const std::string& url, std::string api_key, chat::AddressScope scope) {
    std::string without_fragment = url.substr(0, url.find('#'));
    auto parsed = chat::parse_upstream_url(without_fragment.substr(0, without_fragment.find('?')));
    if (!parsed)
        return Failure{400, "The MCP server URL must be an http:// or https:// address"};
    // The path goes out as written: a server may tell "/mcp" and "/mcp/" apart.
    auto authority = without_fragment.find("://") + 3;
    auto rest = without_fragment.find_first_of("/?", authority);
    std::string request_target = rest == std::string::npos ? "/" : without_fragment.substr(rest);
    if (request_target.front() == '?')
        request_target.insert(0, "/");
    return Target{*parsed, request_target, std::move(api_key), scope};
}

} // namespace zenlark::mcp
