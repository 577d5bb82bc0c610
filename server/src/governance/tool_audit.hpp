#pragma once

#include "store/database.hpp"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace zenlark::governance {

// tool_call_audit: one row per call of a connector's tool through the
// Gateway. Rows name the tool and how the call ended, never its arguments or
// its result.
struct ToolCallRecord {
    std::string tenant_id;
    std::string user_id;    // empty for runs no user started
    std::string tool_id;    // the connector
    std::string tool_name;  // the MCP tool's own name
    std::string source;     // "api" or "run"
    std::string request_id; // the run's id; empty for "api"
    std::string outcome;    // "success", "tool_error", "blocked" or "failed"
    int64_t duration_ms = 0;
};

// The caller holds a write transaction.
void record_tool_call(store::Database& db, const ToolCallRecord& record);

// The tenant's newest rows first, at most `limit`: id, tool_id, tool_name,
// user_id, source, request_id, outcome, duration_ms, created_at.
nlohmann::json tool_call_rows(store::Database& db, const std::string& tenant_id, int64_t limit);

} // namespace zenlark::governance
