#pragma once

#include "store/records.hpp"

namespace zenlark::areas::workflows {

// Workflow runs as the interface reads them: rows of the shared run table
// with `workflow_id`, `workflow_name`, `tokens_total` and `final_output`.
// Newest first. `workflow_id` empty: the runs of every workflow.
nlohmann::json list_runs(store::Database& db, const std::string& tenant_id,
                         const std::string& workflow_id, int64_t limit);
// The run with its step runs, or nothing when it is not a run of that workflow.
std::optional<nlohmann::json> find_run(store::Database& db, const std::string& tenant_id,
                                       const std::string& workflow_id, const std::string& run_id);

enum class CancelResult { Requested, NotFound, Ended };
// Asks the engine to stop the run after the model calls under way return.
CancelResult request_cancel(store::Database& db, const std::string& tenant_id,
                            const std::string& workflow_id, const std::string& run_id);
bool cancel_requested(store::Database& db, const std::string& run_id);

} // namespace zenlark::areas::workflows
