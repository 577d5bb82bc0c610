#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace zenlark::areas::approvals {

// The rule for a record's `channels` member: an array of objects with text
// `type`, `id` and `name`; other members (a webhook's `url`, an e-mail
// channel's `address`) are kept as given.
std::optional<std::string> check_channels(const std::string& member, const nlohmann::json& value);

// The channels of a record (JSON text) as a gate's `deliver_to`: an object
// keyed by channel name. Nothing when the record names no channel, or its
// text cannot be read (then its output is not gated).
std::optional<nlohmann::json> deliver_to(const std::string& channels_text);

} // namespace zenlark::areas::approvals
