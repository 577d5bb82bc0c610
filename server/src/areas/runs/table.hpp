#pragma once

#include "store/records.hpp"

namespace zenlark::areas::runs {

// One row per run of an assistant, automation or any other run kind. A run
// moves queued -> running -> success | error | interrupted; only the run
// queue moves it. A scheduled fire the Gateway missed is a run born "skipped".
const store::TableSpec& summary_spec(); // the members a run list shows
const store::TableSpec& detail_spec();  // adds the input and the whole output

struct NewRun {
    std::string kind; // parent_kind: "assistant", "automation", ...
    std::string parent_id;
    std::string user_id; // empty for runs no user started
    std::string trigger_type;
    std::optional<std::string> trigger_source;
    std::string input;
    std::string model;
};

// What a run worker needs of a run it took from the queue.
struct ClaimedRun {
    std::string id;
    std::string tenant_id;
    std::string kind;
    std::string parent_id;
    std::string user_id;
    std::string trigger_type;
    std::string input;
    std::string model;
};

struct Outcome {
    std::string status; // "success" or "error"
    int64_t tokens_prompt = 0;
    int64_t tokens_completion = 0;
    double estimated_cost = 0;
    int64_t duration_ms = 0;
    std::optional<std::string> error_message;
    std::string output;
    // The connector tool calls the run made, in order (see runner/tool_loop);
    // null when it offered the model no tools.
    nlohmann::json tool_calls;
};

// Adds a queued run and returns its id.
std::string insert_queued(store::Database& db, const std::string& tenant_id, const NewRun& run);
// Adds a run that never ran (a scheduled fire missed while the Gateway was
// down), already ended with status "skipped" and `reason` as its error.
void insert_skipped(store::Database& db, const std::string& tenant_id, const NewRun& run,
                    const std::string& due_at, const std::string& reason);
// A Gateway's hold on the runs it is running: its owner name and the time it
// lapses unless renewed.
struct Lease {
    std::string owner;
    std::string until;
};

// Marks the oldest queued run (any tenant) running under `lease` and returns
// it; nothing when none is queued. Call inside a write transaction so two
// workers, of this Gateway or another, never take the same run.
std::optional<ClaimedRun> claim_next(store::Database& db, const Lease& lease);
// Extends the lease of every run the owner is running.
void renew_leases(store::Database& db, const Lease& lease);
void finish(store::Database& db, const std::string& tenant_id, const std::string& run_id,
            const Outcome& outcome);
// Marks interrupted the running runs whose lease lapsed before `now` (their
// Gateway died or lost the database), or every running run when `all` (a
// SQLite file has one Gateway, so at its start they all belong to a process
// that died), and returns them. They may have been half done, so they are
// not repeated.
std::vector<ClaimedRun> interrupt_abandoned(store::Database& db, const std::string& now, bool all);
bool any_queued(store::Database& db);
bool exists(store::Database& db, const std::string& run_id);

// Newest first, at most 200.
nlohmann::json list(store::Database& db, const std::string& tenant_id, const std::string& kind,
                    const std::string& parent_id);
void delete_of_parent(store::Database& db, const std::string& tenant_id, const std::string& kind,
                      const std::string& parent_id);

// At most this many characters of the output go into `output_preview`.
constexpr size_t output_preview_length = 500;

} // namespace zenlark::areas::runs
