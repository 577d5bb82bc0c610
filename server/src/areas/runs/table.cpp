/*
 * Stores runs and moves them through their states. `insert_queued` adds a queued run. `claim_next`
 * takes the oldest queued run, marks it running and gives it a lease. `renew_leases` extends the
 * leases a worker holds, and `finish` records the outcome. `interrupt_abandoned` marks running
 * runs whose lease has lapsed, or all running runs. `insert_skipped` records a run that never ran.
 * Lists use the summary spec, while the detail spec adds the full input, output and tool calls.
 */
#include "areas/runs/table.hpp"

#include "util/json_or_null.hpp"
#include "util/time.hpp"

namespace zenlark::areas::runs {

using json = nlohmann::json;
using store::ColumnType;

namespace {
// Shared by both specs, so a list and a detail read return the same summary members.
std::vector<store::ColumnSpec> summary_columns() {
    return {{"id", ColumnType::Text},
            {"parent_kind", ColumnType::Text},
            {"parent_id", ColumnType::Text},
            {"status", ColumnType::Text},
            {"trigger_type", ColumnType::Text},
            {"trigger_source", ColumnType::Text},
            {"model_used", ColumnType::Text},
            {"tokens_prompt", ColumnType::Integer},
            {"tokens_completion", ColumnType::Integer},
            {"estimated_cost", ColumnType::Real},
            {"queued_at", ColumnType::Text},
            {"started_at", ColumnType::Text},
            {"completed_at", ColumnType::Text},
            {"duration_ms", ColumnType::Integer},
            {"error_message", ColumnType::Text},
            {"output_preview", ColumnType::Text}};
}

// Cuts at a character boundary so the preview stays valid UTF-8.
std::string preview(const std::string& text) {
    // Counts characters by skipping UTF-8 continuation bytes (10xxxxxx) and cuts before the byte
    // that starts the character past the limit. With a limit of 3, "aébc" counts a, é and b, then
    // cuts at c, giving "aéb".
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 &&
            ++characters > output_preview_length)
            return text.substr(0, i);
    }
    return text;
}
} // namespace

const store::TableSpec& summary_spec() {
    // Lists show at most the newest 200 runs, with rowid breaking ties in start time.
    static const store::TableSpec spec{"runs", summary_columns(),
                                       "started_at DESC, rowid DESC LIMIT 200"};
    return spec;
}

const store::TableSpec& detail_spec() {
    static const store::TableSpec spec = [] {
        store::TableSpec detail{"runs", summary_columns()};
        detail.columns.push_back({"input", ColumnType::Text});
        detail.columns.push_back({"output", ColumnType::Text});
        detail.columns.push_back({"tool_calls", ColumnType::Json});
        return detail;
    }();
    return spec;
}

std::string insert_queued(store::Database& db, const std::string& tenant_id, const NewRun& run) {
    // started_at is required by the first schema; until a worker takes the
    // run it holds the time the run was queued.
    auto now = util::now_iso();
    // Returns the new run's id. An empty `user_id` is stored as null.
    return store::insert_record(
        db, detail_spec(), tenant_id,
        {{"parent_kind", run.kind},
         {"parent_id", run.parent_id},
         {"user_id", run.user_id.empty() ? json(nullptr) : json(run.user_id)},
         {"status", "queued"},
         {"trigger_type", run.trigger_type},
         {"trigger_source", util::or_null(run.trigger_source)},
         {"input", run.input},
         {"model_used", run.model},
         {"queued_at", now},
         {"started_at", now}});
}

void insert_skipped(store::Database& db, const std::string& tenant_id, const NewRun& run,
                    const std::string& due_at, const std::string& reason) {
    // A skipped run is stored with no user, input or model; the time it was due fills both the
    // queued and started times, and the reason goes in `error_message`.
    store::insert_record(db, detail_spec(), tenant_id,
                         {{"parent_kind", run.kind},
                          {"parent_id", run.parent_id},
                          {"status", "skipped"},
                          {"trigger_type", run.trigger_type},
                          {"trigger_source", util::or_null(run.trigger_source)},
                          {"queued_at", due_at},
                          {"started_at", due_at},
                          {"completed_at", util::now_iso()},
                          {"error_message", reason}});
}

namespace {
// The order here must match the indices `claimed_from` reads.
constexpr const char* claimed_columns =
    "id, tenant_id, parent_kind, parent_id, user_id, trigger_type, input, model_used";

ClaimedRun claimed_from(const store::Statement& row) {
    // Nullable columns (user, input, model) become empty strings when null.
    return {row.text(0),
            row.text(1),
            row.text(2),
            row.text(3),
            row.optional_text(4).value_or(""),
            row.text(5),
            row.optional_text(6).value_or(""),
            row.optional_text(7).value_or("")};
}
} // namespace

std::optional<ClaimedRun> claim_next(store::Database& db, const Lease& lease) {
    // rowid breaks ties between runs queued in the same millisecond. On
    // PostgreSQL a row another transaction holds is passed over, not waited for.
    std::string sql = std::string("SELECT ") + claimed_columns +
                      " FROM runs WHERE status = 'queued' ORDER BY queued_at, rowid LIMIT 1";
    if (db.dialect() == store::Dialect::Postgresql)
        sql += " FOR UPDATE SKIP LOCKED";
    auto next = db.prepare(sql);
    if (!next.step())
        return std::nullopt;
    auto run = claimed_from(next);
    auto now = util::now_iso();
    // `started_at` is overwritten with the real start, and the lease owner and expiry are recorded
    // for renewal and abandonment checks.
    db.prepare("UPDATE runs SET status = 'running', started_at = ?, updated_at = ?, "
               "lease_owner = ?, lease_until = ? WHERE id = ?")
        .bind(1, now)
        .bind(2, now)
        .bind(3, lease.owner)
        .bind(4, lease.until)
        .bind(5, run.id)
        .run();
    return run;
}

void renew_leases(store::Database& db, const Lease& lease) {
    // Extends every running run of this owner across all tenants, with no per-run id.
    db.prepare("UPDATE runs SET lease_until = ? WHERE status = 'running' AND lease_owner = ?")
        .bind(1, lease.until)
        .bind(2, lease.owner)
        .run();
}

void finish(store::Database& db, const std::string& tenant_id, const std::string& run_id,
            const Outcome& outcome) {
    // The full output is stored along with a capped preview, and the preview alone is what the
    // summary lists show.
    store::update_record(db, detail_spec(), tenant_id, run_id,
                         {{"status", outcome.status},
                          {"tokens_prompt", outcome.tokens_prompt},
                          {"tokens_completion", outcome.tokens_completion},
                          {"estimated_cost", outcome.estimated_cost},
                          {"completed_at", util::now_iso()},
                          {"duration_ms", outcome.duration_ms},
                          {"error_message", util::or_null(outcome.error_message)},
                          {"output_preview", preview(outcome.output)},
                          {"output", outcome.output},
                          {"tool_calls", outcome.tool_calls}});
}

std::vector<ClaimedRun> interrupt_abandoned(store::Database& db, const std::string& now, bool all) {
    // With `all` set, every running run matches; otherwise only runs with no lease or with a lease
    // that ended before `now`, compared as ISO time text.
    constexpr const char* abandoned =
        " WHERE status = 'running' AND (?2 = 1 OR lease_until IS NULL OR lease_until < ?1)";
    auto found = db.prepare(std::string("SELECT ") + claimed_columns + " FROM runs" + abandoned);
    found.bind(1, now).bind(2, all ? 1 : 0);
    std::vector<ClaimedRun> runs;
    // Collected before the update, so the caller gets the runs that are about to be marked
    // interrupted.
    while (found.step())
        runs.push_back(claimed_from(found));
    // The same rows: the caller holds the write lock.
    db.prepare(std::string("UPDATE runs SET status = 'interrupted', completed_at = ?1, "
                           "updated_at = ?1, error_message = 'The Gateway stopped while this "
                           "run was under way'") +
               abandoned)
        .bind(1, now)
        .bind(2, all ? 1 : 0)
        .run();
    return runs;
}

bool any_queued(store::Database& db) {
    // Looks across all tenants.
    return db.prepare("SELECT 1 FROM runs WHERE status = 'queued' LIMIT 1").step();
}

bool exists(store::Database& db, const std::string& run_id) {
    auto stmt = db.prepare("SELECT 1 FROM runs WHERE id = ?");
    stmt.bind(1, run_id);
    return stmt.step();
}

json list(store::Database& db, const std::string& tenant_id, const std::string& kind,
          const std::string& parent_id) {
    // Through the summary spec, so this returns at most the newest 200 runs of that parent.
    return store::list_records(db, summary_spec(), tenant_id, "parent_kind = ? AND parent_id = ?",
                               {kind, parent_id});
}

void delete_of_parent(store::Database& db, const std::string& tenant_id, const std::string& kind,
                      const std::string& parent_id) {
    db.prepare("DELETE FROM runs WHERE tenant_id = ? AND parent_kind = ? AND parent_id = ?")
        .bind(1, tenant_id)
        .bind(2, kind)
        .bind(3, parent_id)
        .run();
}

} // namespace zenlark::areas::runs
