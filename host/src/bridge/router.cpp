#include "bridge/router.hpp"

#include <charconv>

namespace zenlark {

Result<std::shared_ptr<Channel>> Request::channel(std::string_view name) const {
    auto const value = args.find(name);
    if (value == args.end() || !value->is_string())
        return Error{"missing channel " + std::string(name)};
    auto const& text = value->get_ref<const std::string&>();
    if (!text.starts_with(channel_marker))
        return Error{"argument " + std::string(name) + " is not a channel"};
    std::uint64_t id = 0;
    auto const digits = std::string_view(text).substr(channel_marker.size());
    auto const [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    if (error != std::errc{} || end != digits.data() + digits.size() || !open_channel)
        return Error{"argument " + std::string(name) + " is not a channel"};
    return open_channel(id);
}

void Router::add(std::string command, Handler handler) {
    m_handlers.insert_or_assign(std::move(command), std::move(handler));
}

void Router::dispatch(const Request& request, Reply reply) const {
    auto const allowed = check_request(m_permissions, m_trusted_origin, request.command,
                                       request.args, request.sender);
    if (!allowed) {
        reply(Error{allowed.error()});
        return;
    }
    auto const handler = m_handlers.find(request.command);
    if (handler == m_handlers.end()) {
        reply(Error{request.command + " is not available on this platform"});
        return;
    }
    auto answered = std::make_shared<bool>(false);
    Reply once = [reply = std::move(reply), answered](Result<nlohmann::json> result) {
        if (*answered)
            return;
        *answered = true;
        reply(std::move(result));
    };
    try {
        handler->second(request, once);
    } catch (const nlohmann::json::exception& error) {
        // Arguments of the wrong shape surface here from the plug-ins' json accessors.
        once(Error{"invalid arguments for " + request.command + ": " + error.what()});
    }
}

} // namespace zenlark
