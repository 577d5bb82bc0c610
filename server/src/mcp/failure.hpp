#pragma once

#include <string>
#include <variant>

namespace zenlark::mcp {

// Why a request to an MCP server gave no answer, as the Gateway answers it:
// 400 (the connector cannot be used as set up), 502 (the server could not be
// reached or answered wrongly; the text names the cause) or 504 (no answer
// in time).
struct Failure {
    int status = 502;
    std::string message;
};

template <class T> using Result = std::variant<T, Failure>;

} // namespace zenlark::mcp
