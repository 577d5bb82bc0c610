#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "bridge/args.hpp"
#include "bridge/channel.hpp"
#include "bridge/permissions.hpp"
#include "util/result.hpp"

namespace zenlark {

struct Request {
    std::string command;
    Args args;
    Sender sender;
    // Binds a channel id from the arguments to the sending web view.
    std::function<std::shared_ptr<Channel>(std::uint64_t id)> open_channel;

    // The channel passed as argument `name`, or an error when it is missing or malformed.
    Result<std::shared_ptr<Channel>> channel(std::string_view name) const;
};

// Called exactly once, on the main thread.
using Reply = std::function<void(Result<nlohmann::json>)>;
using Handler = std::function<void(const Request&, Reply)>;

} // namespace zenlark
