/*
 * Parses channel arguments and sends each request through the permission gate, the platform check
 * and argument validation before its handler runs. The router answers the document's channel
 * progress reports itself. It finds each reported channel in its ChannelRegistry by the sending
 * web view and the channel id.
 */
#include "bridge/router.hpp"

#include <charconv>

#include "bridge/arg_schema.hpp"

namespace zenlark {

Result<std::shared_ptr<Channel>> Request::channel(std::string_view name) const {
    auto const text = args.text(name);
    if (!text)
        return Error{"missing channel " + std::string(name)};
    if (!text.value().starts_with(channel_marker))
        return Error{"argument " + std::string(name) + " is not a channel"};
    std::uint64_t id = 0;
    auto const digits = std::string_view(text.value()).substr(channel_marker.size());
    // This parses the whole tail: "__CHANNEL__:42" yields 42, while an empty tail, "42x" or a
    // value beyond 64 bits is rejected.
    auto const [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    if (error != std::errc{} || end != digits.data() + digits.size() || !open_channel)
        return Error{"argument " + std::string(name) + " is not a channel"};
    return open_channel(id);
}

Router::Router(const PermissionSet& permissions, std::string trusted_origin)
    : m_permissions(permissions), m_trusted_origin(std::move(trusted_origin)) {
    add("plugin:channel|taken", [this](const Request& request, const Reply& reply) {
        auto const id = request.args.integer("channel");
        auto const index = request.args.integer("index");
        if (auto const error = first_error(id, index))
            return reply(*error);
        // The lookup is keyed by the sender's own label, so a web view reaches only channels filed
        // for it. A channel that is not found is ignored, but the report still gets a null answer.
        if (auto channel = m_channels.find(request.sender.webview_label,
                                           static_cast<std::uint64_t>(id.value())))
            channel->taken_through(static_cast<std::uint64_t>(index.value()));
        reply(nlohmann::json(nullptr));
    });
}

void Router::add(std::string command, Handler handler) {
    // A later add for the same command replaces the earlier handler, including the built-in
    // channel report handler.
    m_handlers.insert_or_assign(std::move(command), std::move(handler));
}

std::vector<std::string> Router::handled_commands() const {
    std::vector<std::string> commands;
    for (auto const& [command, handler] : m_handlers)
        commands.push_back(command);
    return commands;
}

void Router::dispatch(const Request& request, Reply reply) const {
    auto const allowed = check_request(m_permissions, m_trusted_origin, request.command,
                                       request.args.raw(), request.sender);
    if (!allowed) {
        reply(Error{allowed.error()});
        return;
    }
    // find cannot fail here, because check_request already refused commands absent from the
    // permission set.
    auto const& spec = m_permissions.commands.find(request.command)->second;
    auto const handler = m_handlers.find(request.command);
    if (!spec.implemented || handler == m_handlers.end()) {
        reply(Error{request.command + " is not available on this platform"});
        return;
    }
    if (auto const valid = validate_args(spec.args, request.args.raw()); !valid) {
        reply(Error{"invalid arguments for " + request.command + ": " + valid.error()});
        return;
    }
    // The flag is shared because Reply is copyable: every copy the handler keeps sees the same
    // flag, so only the first answer reaches the caller.
    auto answered = std::make_shared<bool>(false);
    Reply once = [reply = std::move(reply), answered](Result<nlohmann::json> result) {
        if (*answered)
            return;
        *answered = true;
        reply(std::move(result));
    };
    handler->second(request, once);
}

} // namespace zenlark
