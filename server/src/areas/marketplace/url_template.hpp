#pragma once

#include "mcp/failure.hpp"

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace zenlark::areas::marketplace {

// A connector's server URL may name a catalogue entry instead of a URL.
constexpr std::string_view template_prefix = "api-template:";

// The URL of the "http" catalogue entry `slug`: its template with each
// {FIELD} replaced by the percent-encoded text `values` holds for it (the
// connector's config.env). 400 when the entry is unknown, runs over stdio,
// or a value is missing.
mcp::Result<std::string> resolve_url_template(const std::string& slug,
                                              const nlohmann::json& values);

} // namespace zenlark::areas::marketplace
