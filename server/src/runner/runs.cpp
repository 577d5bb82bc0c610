/*
 * Carries out one assistant or automation run from start to finish on the calling thread. A first
 * write transaction finds the parent, checks the tenant's budget and opens the run row. The model
 * is then called outside any transaction. A second transaction closes the row, stamps the parent's
 * last-run fields, records usage and reads back the finished record. default_run_model supplies
 * the model when the parent names none.
 */
#include "runner/runs.hpp"

#include "runner/model_call.hpp"
#include "store/accounts.hpp"
#include "store/runs.hpp"
#include "store/usage.hpp"
#include "util/time.hpp"

#include <chrono>
#include <cstdlib>

namespace zenlark::runner {

using json = nlohmann::json;
using namespace std::chrono_literals;

namespace {
// Passed to complete as the model call's time limit.
constexpr auto model_timeout = 300s;

const char* kind_name(ParentKind kind) {
    return kind == ParentKind::Assistant ? "assistant" : "automation";
}

// The SQL in this file is built only from these two fixed names, chosen by the kind.
const char* table_name(ParentKind kind) {
    return kind == ParentKind::Assistant ? "assistants" : "automations";
}

struct Parent {
    std::string instructions;
    std::string model;
};

std::optional<Parent> find_parent(store::Database& db, const RunOrder& order) {
    auto stmt = db.prepare(std::string("SELECT system_prompt, model_preference FROM ") +
                           table_name(order.kind) + " WHERE tenant_id = ? AND id = ?");
    stmt.bind(1, order.tenant_id).bind(2, order.parent_id);
    if (!stmt.step())
        return std::nullopt;
    auto model = stmt.optional_text(1);
    // A null or empty model preference falls back to default_run_model.
    return Parent{stmt.text(0), model && !model->empty() ? *model : default_run_model()};
}

std::optional<std::string> budget_refusal(store::Database& db, const std::string& tenant_id) {
    auto tenant = store::tenant_record(db, tenant_id);
    // Refuses once spending reaches the limit: 50.0 used against a monthly 50.0 refuses, 49.9 does
    // not. A tenant lacking either number is never refused.
    if (tenant && (*tenant)["budget_monthly_usd"].is_number() &&
        (*tenant)["budget_used_usd"].is_number() &&
        (*tenant)["budget_used_usd"].get<double>() >= (*tenant)["budget_monthly_usd"].get<double>())
        return "Budget Exceeded: this tenant has used its monthly budget";
    return std::nullopt;
}

json messages_for(const Parent& parent, const RunOrder& order) {
    // With no input, the user message tells the model to act on its instructions and gives it the
    // current time.
    std::string request =
        order.input.empty()
            ? "Carry out your instructions now. The current time is " + util::now_iso() + "."
            : order.input;
    return json::array({{{"role", "system"}, {"content", parent.instructions}},
                        {{"role", "user"}, {"content", request}}});
}
} // namespace

std::string default_run_model() {
    const char* configured = std::getenv("ZENLARK_RUN_MODEL");
    // An unset variable and an empty one both give the built-in default.
    return configured && *configured ? configured : "gpt-4o-mini";
}

std::optional<json> execute_run(store::Store& store, const Settings& settings,
                                const RunOrder& order) {
    // Timing starts before the first transaction, so the duration includes waiting on the store as
    // well as the model call.
    auto started = std::chrono::steady_clock::now();
    std::optional<Parent> parent;
    std::optional<std::string> refusal;
    auto run_id = store.write([&](store::Database& db) -> std::string {
        parent = find_parent(db, order);
        // The empty id is never used, because the function returns before finishing a run when the
        // parent is missing.
        if (!parent)
            return {};
        refusal = budget_refusal(db, order.tenant_id);
        return store::start_run(db, order.tenant_id,
                                {kind_name(order.kind), order.parent_id, order.trigger_type,
                                 order.trigger_source, order.input, parent->model});
    });
    if (!parent)
        return std::nullopt;

    Completion completion;
    // A refused run skips the model; its completion carries only the refusal as its error.
    if (refusal)
        completion.error = *refusal;
    else
        completion = complete(settings, parent->model, messages_for(*parent, order), model_timeout);

    store::RunOutcome outcome;
    outcome.status = completion.ok ? "success" : "error";
    outcome.tokens_prompt = completion.prompt_tokens;
    outcome.tokens_completion = completion.completion_tokens;
    outcome.estimated_cost = estimate_cost(settings, parent->model, completion.prompt_tokens,
                                           completion.completion_tokens);
    outcome.duration_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - started)
                              .count();
    if (!completion.ok)
        outcome.error_message = completion.error;
    outcome.output = completion.text;

    // One transaction closes the run row, updates the parent and records usage together, then
    // reads back the detail form.
    return store.write([&](store::Database& db) {
        store::finish_run(db, order.tenant_id, run_id, outcome);
        db.prepare(std::string("UPDATE ") + table_name(order.kind) +
                   " SET last_run_at = ?, last_run_status = ? WHERE tenant_id = ? AND id = ?")
            .bind(1, util::now_iso())
            .bind(2, outcome.status)
            .bind(3, order.tenant_id)
            .bind(4, order.parent_id)
            .run();
        // A refused run never reached a provider, so it costs nothing and is not usage.
        if (!refusal && !completion.provider.empty()) {
            store::UsageEvent event;
            event.tenant_id = order.tenant_id;
            event.user_id = order.user_id;
            event.model = parent->model;
            event.provider = completion.provider;
            event.tokens_prompt = outcome.tokens_prompt;
            event.tokens_completion = outcome.tokens_completion;
            event.estimated_cost = outcome.estimated_cost;
            // Usage status is expressed as an HTTP code: 200 for a completed call, 502 for a
            // failed one.
            event.status = completion.ok ? 200 : 502;
            event.duration_ms = outcome.duration_ms;
            store::record_usage(db, event);
        }
        // The row was created for this tenant in the first transaction, so this lookup is expected
        // to find it.
        return *store::find_record(db, store::run_detail_spec(), order.tenant_id, run_id);
    });
}

json run_reply(const json& run) {
    // Prompt plus completion tokens, each non-number counting as zero: 200 and null give 200.
    int64_t tokens =
        run.value("tokens_prompt", json(0)).is_number() ? run["tokens_prompt"].get<int64_t>() : 0;
    if (run["tokens_completion"].is_number())
        tokens += run["tokens_completion"].get<int64_t>();
    return {{"id", run["id"]},
            {"status", run["status"]},
            {"outputPreview", run["output_preview"].is_string() ? run["output_preview"] : json("")},
            {"output", run["output"].is_string() ? run["output"] : json("")},
            {"tokens", tokens},
            {"cost", run["estimated_cost"]},
            {"error", run["error_message"]},
            {"durationMs", run["duration_ms"]},
            {"model", run["model_used"]}};
}

} // namespace zenlark::runner
