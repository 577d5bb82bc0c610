/*
 * Runs the memory compaction job. Each group of a tenant's uncompressed events becomes a Folded
 * text, either from the run's model or from a deterministic digest, and is then written as a
 * curated entry through fold. queue_compactions puts one run per tenant on the run queue for a
 * scheduled minute. CompactionRun's RunKind overrides admit a run, perform the folding, and settle
 * with nothing left to do. perform reads all groups in one read, then writes each group in its own
 * write.
 */
#include "areas/memory/compaction.hpp"

#include "areas/memory/digest.hpp"
#include "runner/instruction_run.hpp"
#include "runner/run_call.hpp"

#include <chrono>

namespace zenlark::areas::memory {

using json = nlohmann::json;

namespace {
using namespace std::chrono_literals;
// Bound passed to each model completion, so one slow scope can hold a run for up to five minutes.
constexpr auto model_timeout = 300s;
// Events folded into one entry at most; the rest wait for the next run.
constexpr size_t most_per_entry = 200;

// Compacted entries always get importance 3 and source "compactor". Tags are stored as JSON text,
// and a missing scope_ref is written as null, not as an empty string.
std::vector<store::ColumnValue> entry_values(const EventGroup& group, const Folded& folded) {
    return {{"scope", group.scope},
            {"scope_ref", group.scope_ref ? json(*group.scope_ref) : json(nullptr)},
            {"title", folded.title},
            {"summary", folded.summary},
            {"importance", 3},
            {"tags", json(folded.tags).dump()},
            {"source", "compactor"}};
}
} // namespace

std::optional<std::string> CompactionRun::admit(store::Database& db, const std::string& tenant_id,
                                                const std::string& parent_id) const {
    auto stmt = db.prepare("SELECT 1 FROM tenants WHERE id = ?");
    stmt.bind(1, tenant_id);
    // Admits only runs whose parent is the tenant itself and whose tenant row exists; the model
    // returned is the runner's default.
    if (parent_id != tenant_id || !stmt.step())
        return std::nullopt;
    return runner::default_run_model();
}

runner::RunResult CompactionRun::perform(store::Store& store, const Settings& settings,
                                         const runs::ClaimedRun& run) const {
    // Groups are read once, up front. Another run may fold the same events before they are written
    // here, and fold detects that.
    auto groups = store.read([&](store::Database& db) {
        return uncompressed_groups(db, run.tenant_id, most_per_entry);
    });
    // The model path is taken only when the route resolves. Otherwise every group becomes a digest
    // and no tokens are counted.
    bool use_model = resolve_route(settings, run.model).has_value();
    runner::RunResult result;
    auto& outcome = result.outcome;
    size_t folded_events = 0, entries = 0, failed = 0;
    std::string last_error;
    for (const auto& group : groups) {
        std::optional<Folded> folded;
        if (use_model) {
            auto completion = runner::complete_for_run(store, settings, run, run.model,
                                                       summary_messages(group), model_timeout);
            // Tokens are added even when the call fails or its reply cannot be read.
            outcome.tokens_prompt += completion.prompt_tokens;
            outcome.tokens_completion += completion.completion_tokens;
            if (completion.ok)
                folded = read_summary(completion.text, group);
            if (!folded) {
                ++failed;
                last_error = completion.ok ? "the model's reply was empty" : completion.error;
                continue;
            }
        } else {
            folded = digest(group);
        }
        // Each group is written in its own write. A null id means fold found an event already
        // compressed; that counts neither as an entry nor as a failure.
        auto id = store.write([&](store::Database& db) {
            return fold(db, run.tenant_id, group, entry_values(group, *folded));
        });
        if (id) {
            ++entries;
            folded_events += group.events.size();
        }
    }
    outcome.estimated_cost =
        estimate_cost(settings, run.model, outcome.tokens_prompt, outcome.tokens_completion);
    outcome.output = "Folded " + std::to_string(folded_events) + " events into " +
                     std::to_string(entries) + (entries == 1 ? " entry" : " entries") +
                     (use_model ? " with " + run.model : " as digests");
    // Only model failures make the run an error. For example, 2 failing groups out of 5 give "2 of
    // 5 scopes could not be summarised…", and only the last failure's message is kept.
    outcome.status = failed == 0 ? "success" : "error";
    if (failed > 0)
        outcome.error_message = std::to_string(failed) + " of " + std::to_string(groups.size()) +
                                " scopes could not be summarised; their events stay "
                                "uncompressed: " +
                                last_error;
    return result;
}

void CompactionRun::settle(store::Database&, const runs::ClaimedRun&,
                           const runner::RunResult&) const {}

size_t queue_compactions(store::Store& store, runner::RunQueue& runs, runner::SysMinutes minute) {
    auto tenants = store.write([&](store::Database& db) {
        auto found = tenants_with_uncompressed_events(db);
        // claim_fire runs inside the same write as the listing, and drops any tenant whose fire
        // for this minute was already claimed.
        std::erase_if(found, [&](const std::string& tenant) {
            return !runner::claim_fire(db, compaction_kind, tenant, minute);
        });
        return found;
    });
    size_t queued = 0;
    for (const auto& tenant : tenants)
        if (runs.enqueue({compaction_kind, tenant, "", tenant, "schedule", "daily, 03:00 UTC", ""}))
            ++queued;
    return queued;
}

} // namespace zenlark::areas::memory
