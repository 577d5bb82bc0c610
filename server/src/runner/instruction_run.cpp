/*
 * Runs a record that holds model instructions, stored in the table given at construction. The flow
 * starts at enqueue, where admit returns the model to record, or nothing when the tenant has no
 * such row. At run time, perform reads the row again and sends its instructions and the run's
 * input to the model. That is one screened call when the record selects no usable tools, or the
 * tool loop when it does. Inside the outcome transaction, settle writes the row's last-run fields
 * and channels reads its delivery channels.
 */
#include "runner/instruction_run.hpp"

#include "chat/usage.hpp"
#include "runner/run_call.hpp"
#include "runner/tool_loop.hpp"
#include "store/accounts.hpp"
#include "util/time.hpp"

#include <chrono>
#include <cstdlib>

namespace zenlark::runner {

using json = nlohmann::json;
using namespace std::chrono_literals;

namespace {
// Each model call of an instruction run may wait up to five minutes for the provider.
constexpr auto model_timeout = 300s;

// The parent row's fields that a run needs, read fresh on each call of find_parent.
struct Parent {
    std::string instructions;
    std::string model;
    json tool_ids; // the record's selected tools
};

std::optional<Parent> find_parent(store::Database& db, const std::string& table,
                                  const std::string& tenant_id, const std::string& parent_id) {
    // Both the tenant and the id must match, so an id that belongs to another tenant reads as no
    // parent.
    auto stmt = db.prepare("SELECT system_prompt, model_preference, tools FROM " + table +
                           " WHERE tenant_id = ? AND id = ?");
    stmt.bind(1, tenant_id).bind(2, parent_id);
    if (!stmt.step())
        return std::nullopt;
    auto model = stmt.optional_text(1);
    // A null or empty model preference falls back to default_run_model(). A null tools column
    // parses as an empty array, and malformed tools JSON gives a discarded value instead of
    // throwing.
    return Parent{stmt.text(0), model && !model->empty() ? *model : default_run_model(),
                  json::parse(stmt.optional_text(2).value_or("[]"), nullptr, false)};
}

json messages_for(const Parent& parent, const std::string& input) {
    // Empty input (for example a scheduled fire) asks the model to follow its instructions and
    // tells it the current time.
    std::string request = input.empty() ? "Carry out your instructions now. The current time is " +
                                              util::now_iso() + "."
                                        : input;
    return json::array({{{"role", "system"}, {"content", parent.instructions}},
                        {{"role", "user"}, {"content", request}}});
}
} // namespace

std::string default_run_model() {
    const char* configured = std::getenv("ZENLARK_RUN_MODEL");
    // An unset or empty variable gives the built-in model name.
    return configured && *configured ? configured : "gpt-4o-mini";
}

InstructionRun::InstructionRun(std::string table) : m_table(std::move(table)) {}

std::optional<std::string> InstructionRun::admit(store::Database& db, const std::string& tenant_id,
                                                 const std::string& parent_id) const {
    // Runs inside the enqueue transaction, so the model returned is the one current when the run
    // is queued.
    auto parent = find_parent(db, m_table, tenant_id, parent_id);
    if (!parent)
        return std::nullopt;
    return parent->model;
}

RunResult InstructionRun::perform(store::Store& store, const Settings& settings,
                                  const areas::runs::ClaimedRun& run) const {
    // Read at run time: a queued run uses the instructions as they are when
    // its turn comes, and the budget as it stands then.
    auto parent = store.read([&](store::Database& db) {
        return find_parent(db, m_table, run.tenant_id, run.parent_id);
    });
    if (!parent)
        return RunResult::failed("The record of this run no longer exists");
    // RunTools::load resolves the stored tool ids for this tenant. An empty result selects the
    // plain single call below.
    auto tools = RunTools::load(store, settings, run.tenant_id, parent->tool_ids);
    RunResult result;
    auto& outcome = result.outcome;
    Completion completion;
    if (tools.empty()) {
        // The model comes from run.model, the one recorded at admit, not from parent->model.
        // Changing the preference therefore does not change an already queued run.
        completion = complete_for_run(store, settings, run, run.model,
                                      messages_for(*parent, run.input), model_timeout);
    } else {
        auto looped = run_tool_loop(store, settings, run, messages_for(*parent, run.input), tools,
                                    model_timeout);
        completion = std::move(looped.completion);
        outcome.tool_calls = std::move(looped.tool_calls);
    }
    // Cost is priced with the same model and token counts. Those counts are estimates when the
    // provider reported no usage.
    outcome.status = completion.ok ? "success" : "error";
    outcome.tokens_prompt = completion.prompt_tokens;
    outcome.tokens_completion = completion.completion_tokens;
    outcome.estimated_cost =
        estimate_cost(settings, run.model, completion.prompt_tokens, completion.completion_tokens);
    if (!completion.ok)
        outcome.error_message = completion.error;
    // Output is copied even on error. A refused or failed completion carries empty or partial
    // text.
    outcome.output = completion.text;
    return result;
}

void InstructionRun::settle(store::Database& db, const areas::runs::ClaimedRun& run,
                            const RunResult& result) const {
    // Stamped in the outcome transaction. A deleted parent matches no row and the update changes
    // nothing.
    db.prepare("UPDATE " + m_table +
               " SET last_run_at = ?, last_run_status = ? WHERE tenant_id = ? AND id = ?")
        .bind(1, util::now_iso())
        .bind(2, result.outcome.status)
        .bind(3, run.tenant_id)
        .bind(4, run.parent_id)
        .run();
}

std::string InstructionRun::channels(store::Database& db,
                                     const areas::runs::ClaimedRun& run) const {
    return parent_channels(db, m_table, run);
}

} // namespace zenlark::runner
