#pragma once

#include "governance/policy.hpp"
#include "governance/scan.hpp"
#include "store/database.hpp"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace zenlark::governance {

// dlp_audit: one row per rule that acted on a request's prompt or reply.
// Rows name the rule and the action, never the matched text.

struct Enforcement {
    std::string tenant_id;
    std::string user_id;
    std::string request_id; // the chat request's or the run's id
    std::string source;     // "chat" or "run"
    std::string direction;  // "prompt" or "reply"
    Action action = Action::Warn;
    Findings findings;
};

// Writes one row per rule found; the caller holds a write transaction.
void record_enforcement(store::Database& db, const Enforcement& enforcement);

// The tenant's newest rows first, at most `limit`: id, request_id, source,
// direction, rule, action, user_id, created_at.
nlohmann::json audit_rows(store::Database& db, const std::string& tenant_id, int64_t limit);

} // namespace zenlark::governance
