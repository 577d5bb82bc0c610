#pragma once

#include "store/records.hpp"

namespace zenlark::store {

// Runs of assistants and automations. A run row is written as "running"
// before the model is asked, then finished with its outcome.
const TableSpec& run_summary_spec(); // the members a run list shows
const TableSpec& run_detail_spec();  // adds the input and the whole output

struct RunStart {
    std::string parent_kind; // "assistant" or "automation"
    std::string parent_id;
    std::string trigger_type;
    std::optional<std::string> trigger_source;
    std::string input;
    std::string model;
};

struct RunOutcome {
    std::string status; // "success" or "error"
    int64_t tokens_prompt = 0;
    int64_t tokens_completion = 0;
    double estimated_cost = 0;
    int64_t duration_ms = 0;
    std::optional<std::string> error_message;
    std::string output;
};

// Returns the new run's id.
std::string start_run(Database& db, const std::string& tenant_id, const RunStart& start);
void finish_run(Database& db, const std::string& tenant_id, const std::string& run_id,
                const RunOutcome& outcome);
// Newest first, at most 200.
nlohmann::json list_runs(Database& db, const std::string& tenant_id, const std::string& parent_kind,
                         const std::string& parent_id);
void delete_runs(Database& db, const std::string& tenant_id, const std::string& parent_kind,
                 const std::string& parent_id);

// At most this many characters of the output go into `output_preview`.
constexpr size_t output_preview_length = 500;

} // namespace zenlark::store
