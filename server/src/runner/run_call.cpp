/*
 * Puts one model call of a run under the rules a chat request meets. It reserves an estimate
 * against the tenant's budget, then screens the prompt. Next it calls the provider and screens the
 * reply. Finally it records usage and settles the budget hold together. Refusals from budget or
 * screening come back as failed completions, and nothing is sent when either refuses before the
 * call.
 */
#include "runner/run_call.hpp"

#include "areas/usage/budget.hpp"
#include "areas/usage/table.hpp"
#include "chat/usage.hpp"
#include "runner/run_screen.hpp"

namespace zenlark::runner {

namespace {
// A failed completion with no provider, so the caller records no usage for it.
Completion refused(std::string reason) {
    Completion completion;
    completion.error = std::move(reason);
    return completion;
}

areas::usage::UsageEvent usage_event(const Settings& settings, const areas::runs::ClaimedRun& run,
                                     const std::string& model, const Completion& completion,
                                     std::chrono::steady_clock::duration took) {
    areas::usage::UsageEvent event;
    event.tenant_id = run.tenant_id;
    event.user_id = run.user_id;
    event.model = model;
    event.provider = completion.provider;
    event.tokens_prompt = completion.prompt_tokens;
    event.tokens_completion = completion.completion_tokens;
    event.estimated_cost =
        estimate_cost(settings, model, completion.prompt_tokens, completion.completion_tokens);
    // Usage rows use HTTP-like statuses: 200 when the completion succeeded, 502 for any failure,
    // including a reply the screen refused.
    event.status = completion.ok ? 200 : 502;
    event.duration_ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
    return event;
}
} // namespace

Completion complete_for_run(store::Store& store, const Settings& settings,
                            const areas::runs::ClaimedRun& run, const std::string& model,
                            nlohmann::json messages, std::chrono::seconds timeout,
                            const nlohmann::json& tools) {
    // The reserve is priced from the prompt's serialized size plus
    // settings.reserve_completion_tokens of expected reply.
    auto reserved = areas::usage::reserve_budget(
        store, run.tenant_id,
        chat::reserve_estimate(settings, model, messages.dump().size(),
                               static_cast<int64_t>(settings.reserve_completion_tokens)));
    if (auto* refusal = std::get_if<areas::usage::BudgetRefusal>(&reserved))
        return refused(refusal->message);
    // The screen is built from the run, so its policy is the run tenant's.
    RunScreen screen(store, run);
    if (auto refusal = screen.prompt(messages))
        return refused(*refusal);

    auto started = std::chrono::steady_clock::now();
    auto completion = complete(settings, model, messages, timeout, tools);
    // Only a successful reply is screened. A refused reply loses its text but keeps its provider
    // and tokens, so its usage is still recorded.
    if (auto refusal = completion.ok ? screen.reply(completion.text) : std::nullopt) {
        completion.ok = false;
        completion.error = *refusal;
        completion.text.clear();
    }
    // A call no provider served cost nothing and is not usage.
    if (!completion.provider.empty()) {
        auto event = usage_event(settings, run, model, completion,
                                 std::chrono::steady_clock::now() - started);
        // The reserve was not refused, so `reserved` holds a BudgetHold. Settling it writes the
        // real usage row in the callback passed to settle.
        std::get<areas::usage::BudgetHold>(reserved).settle([&] {
            store.write([&](store::Database& db) { areas::usage::record_usage(db, event); });
        });
    }
    return completion;
}

} // namespace zenlark::runner
