/*
 * Records each attempt at a workflow step as a row in workflow_step_runs. begin_step_run inserts
 * the row as running and returns its id, and end_step_run later fills in the outcome under that
 * id. list_step_runs returns a run's rows, and interrupt_running_steps closes any still running
 * for a run. delete_step_runs_of_workflow removes the rows of every run of one workflow.
 */
#include "areas/workflows/step_runs.hpp"

#include "util/time.hpp"

namespace zenlark::areas::workflows {

using json = nlohmann::json;
using store::ColumnType;

namespace {
const store::TableSpec& step_table() {
    // The last member, "position, attempt, rowid", sorts retries of a step after the earlier
    // attempts at the same position, with insertion order breaking ties.
    static const store::TableSpec spec{"workflow_step_runs",
                                       {{"id", ColumnType::Text},
                                        {"run_id", ColumnType::Text},
                                        {"position", ColumnType::Integer},
                                        {"name", ColumnType::Text},
                                        {"status", ColumnType::Text},
                                        {"qa_score", ColumnType::Real},
                                        {"attempt", ColumnType::Integer},
                                        {"tokens_prompt", ColumnType::Integer},
                                        {"tokens_completion", ColumnType::Integer},
                                        {"model_used", ColumnType::Text},
                                        {"error_message", ColumnType::Text},
                                        {"input", ColumnType::Text},
                                        {"output", ColumnType::Text},
                                        {"started_at", ColumnType::Text},
                                        {"completed_at", ColumnType::Text}},
                                       "position, attempt, rowid"};
    return spec;
}

json optional_value(const auto& value) {
    // Turns an empty optional into JSON null, so an absent qa_score or error_message is stored as
    // null.
    return value ? json(*value) : json(nullptr);
}
} // namespace

std::string begin_step_run(store::Database& db, const std::string& tenant_id,
                           const StepStart& step) {
    // The status and start time are set here, not by the caller. The returned id is what
    // end_step_run needs later.
    return store::insert_record(db, step_table(), tenant_id,
                                {{"run_id", step.run_id},
                                 {"position", step.position},
                                 {"name", step.name},
                                 {"status", "running"},
                                 {"attempt", step.attempt},
                                 {"model_used", step.model},
                                 {"input", step.input},
                                 {"started_at", util::now_iso()}});
}

void end_step_run(store::Database& db, const std::string& tenant_id, const std::string& id,
                  const StepEnd& end) {
    // Only the outcome columns are written; run_id, position, name, attempt, model_used and input
    // keep the values set at start.
    store::update_record(db, step_table(), tenant_id, id,
                         {{"status", end.status},
                          {"tokens_prompt", end.tokens_prompt},
                          {"tokens_completion", end.tokens_completion},
                          {"qa_score", optional_value(end.qa_score)},
                          {"error_message", optional_value(end.error_message)},
                          {"output", end.output},
                          {"completed_at", util::now_iso()}});
}

json list_step_runs(store::Database& db, const std::string& tenant_id, const std::string& run_id) {
    return store::list_records(db, step_table(), tenant_id, "run_id = ?", {run_id});
}

// Only rows still running change, so finished steps keep their status, and calling this again for
// the same run changes nothing more.
void interrupt_running_steps(store::Database& db, const std::string& run_id) {
    auto now = util::now_iso();
    // One timestamp fills both completed_at and updated_at.
    db.prepare("UPDATE workflow_step_runs SET status = 'interrupted', completed_at = ?, "
               "updated_at = ? WHERE run_id = ? AND status = 'running'")
        .bind(1, now)
        .bind(2, now)
        .bind(3, run_id)
        .run();
}

void delete_step_runs_of_workflow(store::Database& db, const std::string& tenant_id,
                                  const std::string& workflow_id) {
    // Both the step rows and their parent runs are limited to the tenant. The subquery finds rows
    // only while those runs exist, so this has to run before the runs are deleted.
    db.prepare("DELETE FROM workflow_step_runs WHERE tenant_id = ? AND run_id IN (SELECT id FROM "
               "runs WHERE tenant_id = ? AND parent_kind = 'workflow' AND parent_id = ?)")
        .bind(1, tenant_id)
        .bind(2, tenant_id)
        .bind(3, workflow_id)
        .run();
}

} // namespace zenlark::areas::workflows
