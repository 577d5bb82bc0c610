#pragma once

#include "config.hpp"

#include <nlohmann/json.hpp>

namespace zenlark::chat {

// The models this Gateway can route, in the OpenAI list format: one entry per
// exact route. Prefix routes and a catch-all provider cannot be listed model
// by model, so `routing` says what else is accepted: the prefixes (without
// their '*') and whether any other id goes to the default provider.
nlohmann::json model_list(const Settings& settings);

} // namespace zenlark::chat
