/*
 * Carries out a workflow's steps as model calls and records each attempt as a step run. run()
 * sends "parallel" to fan_out and every other pattern to chain; both go through run_step, which
 * repeats attempt_step for retries. attempt_step opens a step run, calls the step's model and, for
 * "qa_loop", a judge, then closes the step run. Every model call passes through call(), which adds
 * tokens and estimated cost to m_result under m_mutex, so totals include failed and rejected
 * attempts. finish() writes status, output and error onto that same result and moves it out.
 */
#include "runner/workflow_engine.hpp"

#include "areas/skills/table.hpp"
#include "areas/workflows/runs.hpp"
#include "areas/workflows/step_runs.hpp"
#include "chat/usage.hpp"
#include "runner/instruction_run.hpp"
#include "runner/judge.hpp"
#include "runner/run_call.hpp"
#include "runner/template.hpp"

#include <algorithm>
#include <atomic>
#include <iostream>
#include <thread>

namespace zenlark::runner {

using json = nlohmann::json;
using namespace std::chrono_literals;
using areas::workflows::StepEnd;

namespace {
// Applies to each model call, the judge's included.
constexpr auto model_timeout = 300s;
constexpr size_t judge_excerpt = 200;

// Non-numbers fall back; numbers are truncated toward zero, then clamped: maxRetries 2.9 gives 2,
// 50 gives 10, and minScore 0 gives 1.
int64_t config_integer(const json& config, const char* key, int64_t fallback, int64_t low,
                       int64_t high) {
    auto it = config.find(key);
    if (it == config.end() || !it->is_number())
        return fallback;
    return std::clamp(static_cast<int64_t>(it->get<double>()), low, high);
}

// Nothing when the skill or its latest version is gone, "" when that version lacks a system
// prompt; run_step turns both into "", which attempt_step reports as a missing skill.
std::optional<std::string> skill_prompt(store::Database& db, const std::string& tenant_id,
                                        const std::string& skill_id) {
    auto skill = areas::skills::skill_detail(db, tenant_id, skill_id);
    if (!skill || !(*skill)["latestVersion"].is_object())
        return std::nullopt;
    return (*skill)["latestVersion"].value("system_prompt", "");
}

// A fault is only noted on the step run: the step stays Done and is simply not accepted.
std::optional<std::string> judge_fault(const Completion& judged, std::optional<int> score) {
    if (!judged.ok)
        return "The judge could not score this output: " + judged.error;
    if (!score)
        return "The judge's reply was not a score from 1 to 5: " +
               judged.text.substr(0, judge_excerpt);
    return std::nullopt;
}
} // namespace

WorkflowEngine::WorkflowEngine(store::Store& store, const Settings& settings,
                               const areas::runs::ClaimedRun& run,
                               areas::workflows::Workflow workflow)
    : m_store(store), m_settings(settings), m_run(run), m_workflow(std::move(workflow)),
      m_min_score(static_cast<int>(config_integer(m_workflow.config, "minScore", 4, 1, 5))),
      m_max_retries(config_integer(m_workflow.config, "maxRetries", 2, 0, 10)),
      m_max_parallel(
          static_cast<size_t>(config_integer(m_workflow.config, "maxParallel", 4, 1, 16))) {}

// "sequential", "qa_loop" and any unknown pattern all run as a chain.
RunResult WorkflowEngine::run() {
    return m_workflow.pattern == "parallel" ? fan_out() : chain();
}

// Sequential and QA loop: each step reads the run input and the previous
// step's output.
RunResult WorkflowEngine::chain() {
    // On cancel or failure the last successful step's output becomes the run's output; the first
    // step sees an empty {{prev.output}}.
    std::string previous;
    for (size_t position = 0; position < m_workflow.steps.size(); ++position) {
        auto input = fill_template(template_of(position),
                                   {{"input", m_run.input}, {"prev.output", previous}});
        auto outcome = run_step(position, input);
        if (outcome.end == StepOutcome::End::Cancelled)
            return finish("cancelled", previous, "Cancelled on request");
        if (outcome.end == StepOutcome::End::Failed)
            return finish("error", previous, std::move(outcome.output));
        previous = std::move(outcome.output);
    }
    return finish("success", previous, std::nullopt);
}

// All steps on the run input at once, at most m_max_parallel at a time; a
// failure is reported once every started step has ended.
RunResult WorkflowEngine::fan_out() {
    const auto count = m_workflow.steps.size();
    std::vector<StepOutcome> outcomes(count);
    // Each worker takes next++, so every position is run by exactly one thread.
    std::atomic<size_t> next = 0;
    auto work = [&] {
        for (size_t position = next++; position < count; position = next++) {
            try {
                // Each thread writes only its own slot in a vector sized beforehand, so outcomes
                // needs no lock.
                outcomes[position] = run_step(
                    position, fill_template(template_of(position), {{"input", m_run.input}}));
            } catch (const std::exception& error) {
                std::cerr << "runs: workflow run " << m_run.id << " step " << position + 1
                          << " failed: " << error.what() << std::endl;
                outcomes[position] = {StepOutcome::End::Failed, "Internal error"};
            }
        }
    };
    std::vector<std::thread> threads;
    // Ten steps with maxParallel 4 start four threads, each pulling positions until next passes 9.
    for (size_t i = 0; i < std::min(count, m_max_parallel); ++i)
        threads.emplace_back(work);
    for (auto& thread : threads)
        thread.join();

    std::string joined;
    // The first failure or cancellation by position, not by time, decides the result, and the
    // output is then empty.
    for (size_t position = 0; position < count; ++position) {
        const auto& outcome = outcomes[position];
        if (outcome.end == StepOutcome::End::Failed)
            return finish("error", "", outcome.output);
        if (outcome.end == StepOutcome::End::Cancelled)
            return finish("cancelled", "", "Cancelled on request");
        // Steps "A" and "B" join as "## A\n\n<out A>\n\n## B\n\n<out B>".
        joined += (joined.empty() ? "" : "\n\n") + std::string("## ") +
                  m_workflow.steps[position].name + "\n\n" + outcome.output;
    }
    return finish("success", joined, std::nullopt);
}

// One step: a single attempt, or for a QA loop attempts until one is
// accepted or the retries are used; the last attempt's output goes on.
WorkflowEngine::StepOutcome WorkflowEngine::run_step(size_t position, const std::string& input) {
    // Read once per step, so every retry uses the same prompt.
    auto prompt = m_store.read([&](store::Database& db) {
        return skill_prompt(db, m_run.tenant_id, m_workflow.steps[position].skill_id);
    });
    StepOutcome outcome;
    // Attempts run from 0 to m_max_retries inclusive: maxRetries 2 allows three attempts.
    for (int64_t attempt = 0; attempt <= m_max_retries; ++attempt) {
        // Stays true outside a QA loop, so the first Done attempt is kept; Failed and Cancelled
        // stop the retries at once.
        bool accepted = true;
        outcome = attempt_step(position, input, attempt, prompt.value_or(""), accepted);
        if (outcome.end != StepOutcome::End::Done || accepted)
            break;
    }
    return outcome;
}

WorkflowEngine::StepOutcome WorkflowEngine::attempt_step(size_t position, const std::string& input,
                                                         int64_t attempt, const std::string& prompt,
                                                         bool& accepted) {
    // Checked before every attempt, retries included.
    if (cancelled())
        return {StepOutcome::End::Cancelled, ""};
    const auto& step = m_workflow.steps[position];
    auto model = step.model_preference.empty() ? default_run_model() : step.model_preference;
    // The step run is opened before the model call so it exists while the call is under way; the
    // attempt number tells retries apart.
    auto step_run_id = m_store.write([&](store::Database& db) {
        return areas::workflows::begin_step_run(
            db, m_run.tenant_id,
            {m_run.id, static_cast<int64_t>(position), step.name, attempt, model, input});
    });
    StepEnd end;
    Completion made;
    if (prompt.empty())
        made.error = "The skill of step " + std::to_string(position + 1) + " no longer exists";
    else
        made = call(model, json::array({{{"role", "system"}, {"content", prompt}},
                                        {{"role", "user"}, {"content", input}}}));
    end.status = made.ok ? "success" : "error";
    end.tokens_prompt = made.prompt_tokens;
    end.tokens_completion = made.completion_tokens;
    end.output = made.text;
    if (!made.ok)
        end.error_message = made.error;
    if (made.ok && m_workflow.pattern == "qa_loop") {
        // The judge always uses the default model whatever the step prefers, and its tokens are
        // added into this step run's totals.
        auto judged = call(default_run_model(), judge_messages(prompt, input, made.text));
        auto score = judged.ok ? parse_score(judged.text) : std::nullopt;
        end.qa_score = score.value_or(0);
        end.error_message = judge_fault(judged, score);
        end.tokens_prompt += judged.prompt_tokens;
        end.tokens_completion += judged.completion_tokens;
        // An unscored reply counts as 0, below any minScore (at least 1), so it is never accepted.
        accepted = score.value_or(0) >= m_min_score;
    }
    m_store.write([&](store::Database& db) {
        areas::workflows::end_step_run(db, m_run.tenant_id, step_run_id, end);
    });
    if (!made.ok)
        return {StepOutcome::End::Failed, step.name + ": " + made.error};
    return {StepOutcome::End::Done, made.text};
}

// The cost is estimated outside the lock; only adding to the shared totals needs it, since
// parallel steps call at once.
Completion WorkflowEngine::call(const std::string& model, const json& messages) {
    auto made = complete_for_run(m_store, m_settings, m_run, model, messages, model_timeout);
    auto cost = estimate_cost(m_settings, model, made.prompt_tokens, made.completion_tokens);
    std::lock_guard lock(m_mutex);
    auto& outcome = m_result.outcome;
    outcome.tokens_prompt += made.prompt_tokens;
    outcome.tokens_completion += made.completion_tokens;
    outcome.estimated_cost += cost;
    return made;
}

bool WorkflowEngine::cancelled() {
    return m_store.read(
        [&](store::Database& db) { return areas::workflows::cancel_requested(db, m_run.id); });
}

std::string WorkflowEngine::template_of(size_t position) const {
    const auto& text = m_workflow.steps[position].input_template;
    if (!text.empty())
        return text;
    // Default input: the run input for the first step and for every parallel step, the previous
    // output for later chain steps.
    return position == 0 || m_workflow.pattern == "parallel" ? "{{input}}" : "{{prev.output}}";
}

RunResult WorkflowEngine::finish(std::string status, std::string output,
                                 std::optional<std::string> error) {
    std::lock_guard lock(m_mutex);
    m_result.outcome.status = std::move(status);
    m_result.outcome.output = std::move(output);
    m_result.outcome.error_message = std::move(error);
    // Moves the accumulated result out, so finish ends the engine's use.
    return std::move(m_result);
}

} // namespace zenlark::runner
