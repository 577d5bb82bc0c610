/*
 * Stores and reads approval gates in qa_gates, with every query scoped by tenant_id. gate_opener
 * creates a gate from a run's output when the run's record names channels. decide records a
 * decision on a pending gate only once, and store_delivery keeps the latest delivery outcome.
 * list_gates, find_gate and gate_metrics read gates back, and read_gate turns a row selected with
 * gate_columns into the JSON the delivery code reads.
 */
#include "areas/approvals/gates.hpp"

#include "areas/approvals/channels.hpp"
#include "util/crypto.hpp"
#include "util/json.hpp"
#include "util/json_or_null.hpp"
#include "util/time.hpp"

namespace zenlark::areas::approvals {

using json = nlohmann::json;

namespace {

// read_gate reads these columns by position, so their order must match its indexes, with delivery
// at 12.
constexpr const char* gate_columns =
    "id, status, resource_type, resource_id, requested_at, output_preview, edited_output, "
    "deliver_to, review_note, requested_by, decided_by, decided_at, delivery";

json read_gate(const store::Statement& stmt) {
    json delivery = nullptr;
    // A delivery text that cannot be parsed reads as null, the same as when no delivery has been
    // attempted.
    if (auto text = stmt.optional_text(12)) {
        auto read = util::parse_json(*text);
        if (auto* value = std::get_if<json>(&read))
            delivery = *value;
    }
    // deliver_to stays as JSON text here, and the delivery run parses it itself.
    return {{"id", stmt.text(0)},
            {"status", stmt.text(1)},
            {"resource_type", stmt.text(2)},
            {"resource_id", stmt.text(3)},
            {"requested_at", stmt.text(4)},
            {"output_preview", stmt.text(5)},
            {"edited_output", util::or_null(stmt.optional_text(6))},
            {"deliver_to", stmt.text(7)},
            {"review_note", util::or_null(stmt.optional_text(8))},
            {"requested_by", util::or_null(stmt.optional_text(9))},
            {"decided_by", util::or_null(stmt.optional_text(10))},
            {"decided_at", util::or_null(stmt.optional_text(11))},
            {"delivery", delivery}};
}

// Turns an empty user id into nothing, so requested_by is not stored as empty text.
std::optional<std::string> non_empty(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

} // namespace

runner::RunOutput gate_opener() {
    return [](store::Database& db, const areas::runs::ClaimedRun& run, const std::string& channels,
              const std::string& output) {
        // Channels that cannot be read, break the rule, or are empty open no gate for this run.
        auto keyed = deliver_to(channels);
        if (!keyed)
            return;
        // resource_type is the run's kind plus _run (kind skill gives skill_run), and resource_id
        // is the run's id.
        db.prepare("INSERT INTO qa_gates (id, tenant_id, resource_type, resource_id, "
                   "requested_by, output_preview, deliver_to, requested_at) "
                   "VALUES (?,?,?,?,?,?,?,?)")
            .bind(1, util::uuid_v4())
            .bind(2, run.tenant_id)
            .bind(3, run.kind + "_run")
            .bind(4, run.id)
            .bind(5, non_empty(run.user_id))
            .bind(6, output)
            .bind(7, keyed->dump())
            .bind(8, util::now_iso())
            .run();
    };
}

json list_gates(store::Database& db, const std::string& tenant_id, const GateFilter& filter) {
    // An empty status or requester disables its condition through ?2 = '' or ?3 = ''. rowid DESC
    // orders gates requested at the same instant by insertion, newest first.
    auto stmt = db.prepare(std::string("SELECT ") + gate_columns +
                           " FROM qa_gates WHERE tenant_id = ?1 AND (?2 = '' OR status = ?2) "
                           "AND (?3 = '' OR requested_by = ?3) ORDER BY requested_at DESC, rowid "
                           "DESC");
    stmt.bind(1, tenant_id).bind(2, filter.status).bind(3, filter.requested_by);
    json gates = json::array();
    while (stmt.step())
        gates.push_back(read_gate(stmt));
    return gates;
}

std::optional<json> find_gate(store::Database& db, const std::string& tenant_id,
                              const std::string& id) {
    auto stmt = db.prepare(std::string("SELECT ") + gate_columns +
                           " FROM qa_gates WHERE tenant_id = ? AND id = ?");
    stmt.bind(1, tenant_id).bind(2, id);
    // A gate of another tenant with this id is not found.
    if (!stmt.step())
        return std::nullopt;
    return read_gate(stmt);
}

bool decide(store::Database& db, const std::string& tenant_id, const std::string& id,
            const Decision& decision) {
    // The status = 'pending' guard leaves an already decided gate untouched. COALESCE keeps the
    // stored edited_output when the decision gives none.
    db.prepare("UPDATE qa_gates SET status = ?, review_note = ?, edited_output = "
               "COALESCE(?, edited_output), decided_by = ?, decided_at = ? "
               "WHERE tenant_id = ? AND id = ? AND status = 'pending'")
        .bind(1, decision.status)
        .bind(2, decision.note)
        .bind(3, decision.edited_output)
        .bind(4, decision.decided_by)
        .bind(5, util::now_iso())
        .bind(6, tenant_id)
        .bind(7, id)
        .run();
    // changes() is 1 only when this statement moved the gate out of pending. A repeated decision,
    // a wrong tenant, or an unknown id all give 0.
    return db.changes() == 1;
}

void store_delivery(store::Database& db, const std::string& tenant_id, const std::string& id,
                    const json& delivery) {
    // Overwrites the previous outcome, so callers pass the merged one.
    db.prepare("UPDATE qa_gates SET delivery = ? WHERE tenant_id = ? AND id = ?")
        .bind(1, delivery.dump())
        .bind(2, tenant_id)
        .bind(3, id)
        .run();
}

// The rate is approved gates without a real edit over all decided gates. For example, 6 such gates
// out of 8 decided give 0.75.
GateMetrics gate_metrics(store::Database& db, const std::string& tenant_id) {
    // An edit that restores the produced text is no edit.
    auto stmt =
        db.prepare("SELECT COUNT(*) FILTER (WHERE status = 'pending'), "
                   "COUNT(*) FILTER (WHERE status IN ('approved', 'rejected')), "
                   "COUNT(*) FILTER (WHERE status = 'approved' AND (edited_output IS NULL OR "
                   "edited_output = output_preview)) FROM qa_gates WHERE tenant_id = ?");
    stmt.bind(1, tenant_id);
    stmt.step();
    GateMetrics metrics;
    metrics.pending = stmt.integer(0);
    // With no decided gate, the rate stays empty instead of dividing by zero.
    if (auto decided = stmt.integer(1); decided > 0)
        metrics.approval_rate_no_edit =
            static_cast<double>(stmt.integer(2)) / static_cast<double>(decided);
    return metrics;
}

} // namespace zenlark::areas::approvals
