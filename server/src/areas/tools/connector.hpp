#pragma once

#include "areas/tools/tool_screen.hpp"
#include "config.hpp"
#include "mcp/failure.hpp"
#include "mcp/target.hpp"
#include "store/store.hpp"

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

namespace zenlark::areas::tools {

// A network connector (tool_type "mcp_sse") as the Gateway reaches it: the
// server URL of its record (or the catalogue template it names) and its
// stored key. Sessions are kept open between calls (mcp::SessionCache).
// Blocks: request and run workers only.
class Connector {
  public:
    // 404 when the tenant has no such tool; 400 when it is not a network
    // connector or names no usable URL; 500 when its stored key cannot be
    // opened with the Gateway's secret key.
    static mcp::Result<Connector> load(store::Store& store, const Settings& settings,
                                       const std::string& tenant_id, const std::string& tool_id);

    const std::string& id() const { return m_id; }
    const std::string& name() const { return m_name; }

    mcp::Result<nlohmann::json> list_tools() const;
    // The tenant's data-loss rules screen the arguments (a block is 422) and
    // the result's text; every call leaves an audit row.
    mcp::Result<nlohmann::json> call_tool(store::Store& store, const ToolCaller& caller,
                                          const std::string& tool, nlohmann::json arguments) const;

  private:
    std::string m_id;
    std::string m_name;
    mcp::Target m_target;
    std::string m_cache_key;
    std::chrono::seconds m_timeout{30};
};

// The target a server URL (or "api-template:<slug>", filled from `env`)
// names, under the Gateway's address rule.
mcp::Result<mcp::Target> connector_target(const Settings& settings, const std::string& server_url,
                                          const nlohmann::json& env, std::string api_key);

// Connects, initializes, lists the tools and closes; nothing is kept.
mcp::Result<nlohmann::json> probe_tools(const Settings& settings, const std::string& server_url,
                                        std::string api_key, const nlohmann::json& env);

} // namespace zenlark::areas::tools
