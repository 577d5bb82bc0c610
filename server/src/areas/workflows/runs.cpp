/*
 * Reads and flags workflow runs in the shared runs table. One select feeds both list_runs and
 * find_run; it is filtered to the tenant and to parent_kind 'workflow' and joined to the workflow
 * for its name. run_view names that select's columns in the same order, so read_row can map each
 * position to a key. request_cancel sets a flag only on a queued or running run, and
 * cancel_requested reads that flag back.
 */
#include "areas/workflows/runs.hpp"

#include "areas/workflows/step_runs.hpp"

namespace zenlark::areas::workflows {

using json = nlohmann::json;
using store::ColumnType;

namespace {
// Column order of the select below; the spec only reads rows.
const store::TableSpec& run_view() {
    // The positions must match select_runs column by column: parent_id appears as workflow_id,
    // w.name as workflow_name and output as final_output. Adding a column to one without the other
    // shifts every later key.
    static const store::TableSpec spec{"runs",
                                       {{"id", ColumnType::Text},
                                        {"workflow_id", ColumnType::Text},
                                        {"workflow_name", ColumnType::Text},
                                        {"status", ColumnType::Text},
                                        {"trigger_type", ColumnType::Text},
                                        {"trigger_source", ColumnType::Text},
                                        {"model_used", ColumnType::Text},
                                        {"tokens_prompt", ColumnType::Integer},
                                        {"tokens_completion", ColumnType::Integer},
                                        {"tokens_total", ColumnType::Integer},
                                        {"estimated_cost", ColumnType::Real},
                                        {"queued_at", ColumnType::Text},
                                        {"started_at", ColumnType::Text},
                                        {"completed_at", ColumnType::Text},
                                        {"duration_ms", ColumnType::Integer},
                                        {"error_message", ColumnType::Text},
                                        {"input", ColumnType::Text},
                                        {"final_output", ColumnType::Text}}};
    return spec;
}

// The LEFT JOIN keeps a run whose workflow row is gone, giving it a null workflow_name. The join
// also matches the tenant, so another tenant's workflow never names a run. Missing token counts
// read as zero, e.g. 120 prompt tokens and a null completion give a total of 120. The trailing
// space lets callers append AND clauses.
constexpr const char* select_runs =
    "SELECT r.id, r.parent_id, w.name, r.status, r.trigger_type, r.trigger_source, r.model_used, "
    "COALESCE(r.tokens_prompt, 0), COALESCE(r.tokens_completion, 0), "
    "COALESCE(r.tokens_prompt, 0) + COALESCE(r.tokens_completion, 0), r.estimated_cost, "
    "r.queued_at, r.started_at, r.completed_at, r.duration_ms, r.error_message, r.input, r.output "
    "FROM runs r LEFT JOIN workflows w ON w.id = r.parent_id AND w.tenant_id = r.tenant_id "
    "WHERE r.tenant_id = ? AND r.parent_kind = 'workflow' ";
} // namespace

json list_runs(store::Database& db, const std::string& tenant_id, const std::string& workflow_id,
               int64_t limit) {
    // The workflow id is bound twice: an empty id matches every workflow, otherwise only runs with
    // that parent match. Runs that tie on started_at fall back to rowid, newest first.
    auto stmt = db.prepare(std::string(select_runs) + "AND (? = '' OR r.parent_id = ?) " +
                           "ORDER BY r.started_at DESC, r.rowid DESC LIMIT ?");
    stmt.bind(1, tenant_id).bind(2, workflow_id).bind(3, workflow_id).bind(4, limit);
    auto runs = json::array();
    while (stmt.step())
        runs.push_back(store::read_row(stmt, run_view()));
    return runs;
}

std::optional<json> find_run(store::Database& db, const std::string& tenant_id,
                             const std::string& workflow_id, const std::string& run_id) {
    auto stmt = db.prepare(std::string(select_runs) + "AND r.parent_id = ? AND r.id = ?");
    stmt.bind(1, tenant_id).bind(2, workflow_id).bind(3, run_id);
    if (!stmt.step())
        return std::nullopt;
    auto run = store::read_row(stmt, run_view());
    // Step runs are attached only when one run is fetched, never in lists.
    run["steps"] = list_step_runs(db, tenant_id, run_id);
    return run;
}

CancelResult request_cancel(store::Database& db, const std::string& tenant_id,
                            const std::string& workflow_id, const std::string& run_id) {
    auto stmt = db.prepare("SELECT status FROM runs WHERE tenant_id = ? AND parent_kind = "
                           "'workflow' AND parent_id = ? AND id = ?");
    stmt.bind(1, tenant_id).bind(2, workflow_id).bind(3, run_id);
    if (!stmt.step())
        return CancelResult::NotFound;
    auto status = stmt.text(0);
    // Any status other than queued or running counts as ended, so cancelling it returns Ended.
    if (status != "queued" && status != "running")
        return CancelResult::Ended;
    // The update matches on id alone; the select above has already confirmed the tenant, the kind
    // and the workflow.
    db.prepare("UPDATE runs SET cancel_requested = 1 WHERE id = ?").bind(1, run_id).run();
    return CancelResult::Requested;
}

bool cancel_requested(store::Database& db, const std::string& run_id) {
    auto stmt = db.prepare("SELECT cancel_requested FROM runs WHERE id = ?");
    stmt.bind(1, run_id);
    // A run that does not exist reads as not requested.
    return stmt.step() && stmt.integer(0) != 0;
}

} // namespace zenlark::areas::workflows
