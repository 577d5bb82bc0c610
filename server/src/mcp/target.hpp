#pragma once

#include "chat/upstream.hpp"
#include "mcp/failure.hpp"

#include <string>

namespace zenlark::mcp {

// Where an MCP server listens and how to reach it.
struct Target {
    chat::UpstreamUrl url;
    std::string request_target; // path and query, as on the request line
    std::string api_key;        // sent as a bearer token; empty: none
    chat::AddressScope scope = chat::AddressScope::PublicOnly;
};

// An http:// or https:// URL (a query is kept) as a target; 400 otherwise.
Result<Target> target_of(const std::string& url, std::string api_key, chat::AddressScope scope);

} // namespace zenlark::mcp
