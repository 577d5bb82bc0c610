#include "runner/workflow_run.hpp"

#include "areas/usage/budget.hpp"
#include "areas/workflows/step_runs.hpp"
#include "areas/workflows/table.hpp"
#include "runner/instruction_run.hpp"
#include "runner/workflow_engine.hpp"

namespace zenlark::runner {

std::optional<std::string> WorkflowRun::admit(store::Database& db, const std::string& tenant_id,
                                              const std::string& parent_id) const {
    if (!areas::workflows::find_workflow(db, tenant_id, parent_id))
        return std::nullopt;
    return default_run_model();
}

RunResult WorkflowRun::perform(store::Store& store, const Settings& settings,
                               const areas::runs::ClaimedRun& run) const {
    // Read when the run's turn comes: a queued run uses the workflow as it is then.
    auto workflow = store.read([&](store::Database& db) {
        return areas::workflows::find_workflow(db, run.tenant_id, run.parent_id);
    });
    if (!workflow)
        return RunResult::failed("The record of this run no longer exists");
    // A run that could not make even one call does not start; each call is
    // admitted again on its own, with its estimate.
    auto admitted = areas::usage::reserve_budget(store, run.tenant_id, 0);
    if (auto* refusal = std::get_if<areas::usage::BudgetRefusal>(&admitted))
        return RunResult::failed(refusal->message);
    if (workflow->steps.empty())
        return RunResult::failed("This workflow has no steps");
    return WorkflowEngine(store, settings, run, std::move(*workflow)).run();
}

void WorkflowRun::interrupt(store::Database& db, const areas::runs::ClaimedRun& run) const {
    areas::workflows::interrupt_running_steps(db, run.id);
}

} // namespace zenlark::runner
