#pragma once

#include "store/records.hpp"

namespace zenlark::areas::workflows {

// One row per model call a workflow step made (each QA retry is its own
// row), written as it starts and again as it ends, so a run under way shows
// its progress.
struct StepStart {
    std::string run_id;
    int64_t position = 0;
    std::string name;
    int64_t attempt = 0;
    std::string model;
    std::string input;
};
struct StepEnd {
    std::string status; // "success", "error" or "cancelled"
    int64_t tokens_prompt = 0;
    int64_t tokens_completion = 0;
    std::optional<double> qa_score;
    std::optional<std::string> error_message;
    std::string output;
};

std::string begin_step_run(store::Database& db, const std::string& tenant_id,
                           const StepStart& step);
void end_step_run(store::Database& db, const std::string& tenant_id, const std::string& id,
                  const StepEnd& end);
// In position order, each step's attempts in order.
nlohmann::json list_step_runs(store::Database& db, const std::string& tenant_id,
                              const std::string& run_id);
// The run's steps still running end interrupted, as the run did (its Gateway died).
void interrupt_running_steps(store::Database& db, const std::string& run_id);
void delete_step_runs_of_workflow(store::Database& db, const std::string& tenant_id,
                                  const std::string& workflow_id);

} // namespace zenlark::areas::workflows
