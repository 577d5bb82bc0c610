/*
 * Keeps assistant and automation runs in the tenant-scoped "runs" table through the generic record
 * helpers. start_run inserts a row marked "running" and returns its id, and finish_run later
 * updates that row by id with the outcome, the completion time and a shortened preview of the
 * output. Both write through the detail spec, which adds the input and the full output. Lists read
 * the summary spec, which leaves those two out. delete_runs removes every run of one parent in a
 * single statement.
 */
#include "store/runs.hpp"

#include "util/time.hpp"

namespace zenlark::store {

namespace {
// Both specs start from these columns, so the summary and detail replies agree on every member
// except input and output.
std::vector<ColumnSpec> summary_columns() {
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
            {"started_at", ColumnType::Text},
            {"completed_at", ColumnType::Text},
            {"duration_ms", ColumnType::Integer},
            {"error_message", ColumnType::Text},
            {"output_preview", ColumnType::Text}};
}

// Cuts at a character boundary so the preview stays valid UTF-8.
std::string preview(const std::string& text) {
    // A byte whose top two bits are not 10 starts a UTF-8 character. When the 501st start is
    // reached, the text is cut just before it. For example, 501 two-byte characters are cut at
    // byte 1000.
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 &&
            ++characters > output_preview_length)
            return text.substr(0, i);
    }
    // Texts of at most output_preview_length characters come back whole, including empty ones.
    return text;
}
} // namespace

const TableSpec& run_summary_spec() {
    // The order text also carries the LIMIT, so a list holds at most 200 runs, newest start first,
    // with rowid breaking ties between equal times.
    static const TableSpec spec{"runs", summary_columns(), "started_at DESC, rowid DESC LIMIT 200"};
    return spec;
}

const TableSpec& run_detail_spec() {
    // The lambda runs once, on first use, to append input and output after the summary columns.
    static const TableSpec spec = [] {
        TableSpec detail{"runs", summary_columns()};
        detail.columns.push_back({"input", ColumnType::Text});
        detail.columns.push_back({"output", ColumnType::Text});
        return detail;
    }();
    return spec;
}

std::string start_run(Database& db, const std::string& tenant_id, const RunStart& start) {
    // The id, tenant and created/updated times are set by insert_record. An absent trigger source
    // is stored as SQL null.
    return insert_record(
        db, run_detail_spec(), tenant_id,
        {{"parent_kind", start.parent_kind},
         {"parent_id", start.parent_id},
         {"status", "running"},
         {"trigger_type", start.trigger_type},
         {"trigger_source",
          start.trigger_source ? nlohmann::json(*start.trigger_source) : nlohmann::json(nullptr)},
         {"input", start.input},
         {"model_used", start.model},
         {"started_at", util::now_iso()}});
}

void finish_run(Database& db, const std::string& tenant_id, const std::string& run_id,
                const RunOutcome& outcome) {
    // update_record's result is dropped, so a run id this tenant does not have updates nothing and
    // reports nothing.
    update_record(db, run_detail_spec(), tenant_id, run_id,
                  {{"status", outcome.status},
                   {"tokens_prompt", outcome.tokens_prompt},
                   {"tokens_completion", outcome.tokens_completion},
                   {"estimated_cost", outcome.estimated_cost},
                   {"completed_at", util::now_iso()},
                   {"duration_ms", outcome.duration_ms},
                   {"error_message", outcome.error_message ? nlohmann::json(*outcome.error_message)
                                                           : nlohmann::json(nullptr)},
                   {"output_preview", preview(outcome.output)},
                   {"output", outcome.output}});
}

nlohmann::json list_runs(Database& db, const std::string& tenant_id, const std::string& parent_kind,
                         const std::string& parent_id) {
    // The two values bind to the placeholders in order, after the tenant filter that list_records
    // applies.
    return list_records(db, run_summary_spec(), tenant_id, "parent_kind = ? AND parent_id = ?",
                        {parent_kind, parent_id});
}

void delete_runs(Database& db, const std::string& tenant_id, const std::string& parent_kind,
                 const std::string& parent_id) {
    // This is written directly because the record helpers delete a single id. The tenant term
    // keeps other tenants' runs with the same parent untouched.
    db.prepare("DELETE FROM runs WHERE tenant_id = ? AND parent_kind = ? AND parent_id = ?")
        .bind(1, tenant_id)
        .bind(2, parent_kind)
        .bind(3, parent_id)
        .run();
}

} // namespace zenlark::store
