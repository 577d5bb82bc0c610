#pragma once

#include "store/database.hpp"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace zenlark::areas::usage {

// usage_events: one row per model request, written by the chat relay and
// the run engine, read back as totals.

struct UsageEvent {
    std::string tenant_id;
    std::string user_id;
    std::string model;    // the id the client asked for
    std::string provider; // the settings name of the provider that served it
    int64_t tokens_prompt = 0;
    int64_t tokens_completion = 0;
    double estimated_cost = 0;
    int status = 0; // the status the client got; 499 when it went away
    int64_t duration_ms = 0;
};

void record_usage(store::Database& db, const UsageEvent& event);

// One row per model for the tenant since `since` (ISO text): model,
// request_count, tokens_prompt, tokens_completion, estimated_cost.
nlohmann::json usage_by_model(store::Database& db, const std::string& tenant_id,
                              const std::string& since);

// The tenant's estimated cost since `since` (ISO text).
double cost_since(store::Database& db, const std::string& tenant_id, const std::string& since);

} // namespace zenlark::areas::usage
