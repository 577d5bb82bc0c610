#pragma once

#include "config.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace zenlark::areas::approvals {

// The header that carries "sha256=" and the HMAC-SHA256 (hex) of the body,
// keyed with the channel's secret.
inline constexpr const char* signature_header = "X-Zenlark-Signature";

// POSTs `body` (JSON) to the channel's `url`, signed with the secret the
// settings hold for its id. The failure as text, or nothing on a 2xx reply.
std::optional<std::string> post_webhook(const Settings& settings, const nlohmann::json& channel,
                                        const std::string& body);

} // namespace zenlark::areas::approvals
