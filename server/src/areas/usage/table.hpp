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
    std::string created_at = {}; // ISO text; empty: now
};

// Writes the event and adds it to its month's running figures; the caller
// holds a write transaction so that both land or neither.
void record_usage(store::Database& db, const UsageEvent& event);

// One row per model for the tenant since `since` (ISO text): model,
// request_count, tokens_prompt, tokens_completion, estimated_cost.
nlohmann::json usage_by_model(store::Database& db, const std::string& tenant_id,
                              const std::string& since);

// The tenant's recorded estimated cost in `month` ('YYYY-MM', UTC): one row read.
double month_spend(store::Database& db, const std::string& tenant_id, const std::string& month);

// The month ('YYYY-MM') of an ISO time text.
std::string month_of(const std::string& iso_time);

} // namespace zenlark::areas::usage
