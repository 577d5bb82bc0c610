/*
 * Builds the permission set from commands.json text and applies it as the one check for every
 * bridge request. parse_permission_set reads the commands, events, program scopes and open pattern
 * once. check_request then tests, in order, the sending web view's label, the origin, whether the
 * command is listed and whether the arguments form an object. For the three shell commands it adds
 * a program or address scope check.
 */
#include "bridge/permissions.hpp"

#include <algorithm>
#include <stdexcept>

#include "bridge/arg_schema.hpp"

namespace zenlark {

PermissionSet parse_permission_set(std::string_view json_text) {
    auto const document = nlohmann::json::parse(json_text);
    PermissionSet set;
    for (auto const& [command, spec] : document.at("commands").items()) {
        auto const& args = spec.at("args");
        check_arg_schema(args);
        set.commands.emplace(command, CommandSpec{spec.at("implemented").get<bool>(), args});
    }
    for (auto const& [event, spec] : document.at("events").items()) {
        auto const& payload = spec.at("payload");
        check_arg_schema(payload);
        set.events.emplace(event, EventSpec{spec.at("awaited").get<bool>(), payload});
    }
    for (auto const& [command, programs] : document.at("programScopes").items())
        set.program_scopes[command] = programs.get<std::vector<std::string>>();
    set.open_pattern = document.at("openPattern").get<std::string>();
    // The pattern is compiled once here, so each open request only runs a search against it.
    set.open_expression = std::regex(set.open_pattern, std::regex::ECMAScript);
    // An empty commands object is refused, since no request could then pass check_request.
    if (set.commands.empty())
        throw std::runtime_error("permission set lists no commands");
    return set;
}

bool is_bridge_label(std::string_view label) {
    // The prefix alone is refused: "wv-" has size 3 and fails, while "wv-1" passes.
    return label == "main" || (label.size() > 3 && label.starts_with("wv-"));
}

static Result<> check_program(const PermissionSet& permissions, std::string_view scope_name,
                              const nlohmann::json& args) {
    auto const scope = permissions.program_scopes.find(scope_name);
    if (scope == permissions.program_scopes.end())
        return Error{"no program scope for " + std::string(scope_name)};
    auto const program = args.find("program");
    if (program == args.end() || !program->is_string())
        return Error{"missing program name"};
    auto const& name = program->get_ref<const std::string&>();
    // The program name must equal one listed entry exactly; no prefix or pattern matching is done.
    if (std::find(scope->second.begin(), scope->second.end(), name) == scope->second.end())
        return Error{"program \"" + name + "\" is not allowed by the " + std::string(scope_name) +
                     " scope"};
    return success();
}

static Result<> check_open(const PermissionSet& permissions, const nlohmann::json& args) {
    auto const path = args.find("path");
    if (path == args.end() || !path->is_string())
        return Error{"missing path"};
    auto const with = args.find("with");
    if (with != args.end() && !with->is_null())
        return Error{"opening with a named program is not allowed"};
    // regex_search accepts a match anywhere in the path, so only anchors in the pattern tie it to
    // the whole address.
    if (!std::regex_search(path->get_ref<const std::string&>(), permissions.open_expression))
        return Error{"address is not allowed by the open scope"};
    return success();
}

Result<> check_request(const PermissionSet& permissions, std::string_view trusted_origin,
                       std::string_view command, const nlohmann::json& args, const Sender& sender) {
    if (!is_bridge_label(sender.webview_label))
        return Error{"requests are not accepted from this web view"};
    // "null" (sandboxed frames, opaque origins) and a missing header are both unknown senders.
    if (sender.origin.empty() || sender.origin != trusted_origin)
        return Error{"requests are not accepted from origin \"" + sender.origin + "\""};
    // The maps use std::less<>, so the string_view command is looked up without building a
    // std::string.
    if (!permissions.commands.contains(command))
        return Error{std::string(command) + " is not allowed"};
    if (!args.is_object())
        return Error{"arguments must be an object"};
    // Only these three commands get a scope check; every other listed command passes once the
    // general checks hold.
    if (command == "plugin:shell|spawn")
        return check_program(permissions, "spawn", args);
    if (command == "plugin:shell|execute")
        return check_program(permissions, "execute", args);
    if (command == "plugin:shell|open")
        return check_open(permissions, args);
    return success();
}

} // namespace zenlark
