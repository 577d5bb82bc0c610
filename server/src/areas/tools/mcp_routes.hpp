#pragma once

#include "api/router.hpp"

namespace zenlark::areas::tools {

// The routes that reach a network connector's MCP server through the
// Gateway (its key, a probe before saving, its tools and a call of one).
void register_connector_routes(api::Router& router);

} // namespace zenlark::areas::tools
