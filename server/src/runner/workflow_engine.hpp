#pragma once

#include "areas/workflows/table.hpp"
#include "runner/model_call.hpp"
#include "runner/run_kind.hpp"

#include <mutex>

namespace zenlark::runner {

// Carries out one workflow run on the calling run worker; a parallel run
// adds up to `config.maxParallel` threads of its own for its model calls.
// Cancellation is looked up between model calls, never during one.
class WorkflowEngine {
  public:
    WorkflowEngine(store::Store& store, const Settings& settings,
                   const areas::runs::ClaimedRun& run, areas::workflows::Workflow workflow);
    RunResult run();

  private:
    struct StepOutcome {
        enum class End { Done, Failed, Cancelled } end = End::Done;
        std::string output; // Done: the output; Failed: the message
    };

    RunResult chain();
    RunResult fan_out();
    StepOutcome run_step(size_t position, const std::string& input);
    StepOutcome attempt_step(size_t position, const std::string& input, int64_t attempt,
                             const std::string& prompt, bool& accepted);
    Completion call(const std::string& model, const nlohmann::json& messages);
    bool cancelled();
    std::string template_of(size_t position) const;
    RunResult finish(std::string status, std::string output, std::optional<std::string> error);

    store::Store& m_store;
    const Settings& m_settings;
    const areas::runs::ClaimedRun& m_run;
    areas::workflows::Workflow m_workflow;
    int m_min_score;
    int64_t m_max_retries;
    size_t m_max_parallel;

    std::mutex m_mutex; // guards m_result: parallel steps add their tokens at once
    RunResult m_result;
};

} // namespace zenlark::runner
