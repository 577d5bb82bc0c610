#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace zenlark {

// One entry of commands.json: whether this platform has a handler, and the
// schema of the arguments that handler reads.
struct CommandSpec {
    bool implemented = false;
    nlohmann::json args;
};

// An event the host sends the document. When `awaited`, the host waits (for a
// bounded time) until every listener's promise has settled.
struct EventSpec {
    bool awaited = false;
    nlohmann::json payload;
};

// What the document may ask of the host, and what the host may tell it,
// derived once from commands.json.
struct PermissionSet {
    std::map<std::string, CommandSpec, std::less<>> commands;
    std::map<std::string, EventSpec, std::less<>> events;
    std::map<std::string, std::vector<std::string>, std::less<>> program_scopes;
    std::string open_pattern;
    std::regex open_expression;
};

// Throws std::runtime_error on malformed data: a broken commands.json is a build fault.
PermissionSet parse_permission_set(std::string_view json_text);

// Who sent a request, as established by the platform layer (never by the request itself).
struct Sender {
    std::string webview_label; // empty when the web view is not one of ours
    std::string origin;        // the Origin header; empty when the request carried none
};

// The one gate for every bridge request. `trusted_origin` is our document's origin
// (the embedded scheme, or the dev server's origin in a development run).
Result<> check_request(const PermissionSet& permissions, std::string_view trusted_origin,
                       std::string_view command, const nlohmann::json& args, const Sender& sender);

bool is_bridge_label(std::string_view label);

} // namespace zenlark
