/*
 * Writes and reads the tool-call audit. record_tool_call stores one tool_call_audit row with a
 * fresh uuid and the current time. tool_call_rows returns a tenant's rows as JSON, newest first.
 * An empty user or request id is passed to the store as no value, and tool_call_rows reads those
 * columns back through optional_text into JSON null.
 */
#include "governance/tool_audit.hpp"

#include "util/crypto.hpp"
#include "util/json_or_null.hpp"
#include "util/time.hpp"

namespace zenlark::governance {

namespace {
// Turns an empty id into an empty optional, the form that record_tool_call binds for a missing
// user or request id.
std::optional<std::string> unless_empty(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional(text);
}
} // namespace

void record_tool_call(store::Database& db, const ToolCallRecord& record) {
    auto stmt = db.prepare("INSERT INTO tool_call_audit (id, tenant_id, user_id, tool_id, "
                           "tool_name, source, request_id, outcome, duration_ms, created_at) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    stmt.bind(1, util::uuid_v4())
        .bind(2, record.tenant_id)
        .bind(3, unless_empty(record.user_id))
        .bind(4, record.tool_id)
        .bind(5, record.tool_name)
        .bind(6, record.source)
        .bind(7, unless_empty(record.request_id))
        .bind(8, record.outcome)
        .bind(9, record.duration_ms)
        .bind(10, util::now_iso())
        .run();
}

nlohmann::json tool_call_rows(store::Database& db, const std::string& tenant_id, int64_t limit) {
    // rowid breaks ties between rows with the same created_at, newest insert first.
    auto stmt = db.prepare("SELECT id, tool_id, tool_name, user_id, source, request_id, outcome, "
                           "duration_ms, created_at FROM tool_call_audit WHERE tenant_id = ? "
                           "ORDER BY created_at DESC, rowid DESC LIMIT ?");
    stmt.bind(1, tenant_id).bind(2, limit);
    auto rows = nlohmann::json::array();
    while (stmt.step())
        rows.push_back({{"id", stmt.text(0)},
                        {"tool_id", stmt.text(1)},
                        {"tool_name", stmt.text(2)},
                        {"user_id", util::or_null(stmt.optional_text(3))},
                        {"source", stmt.text(4)},
                        {"request_id", util::or_null(stmt.optional_text(5))},
                        {"outcome", stmt.text(6)},
                        {"duration_ms", stmt.integer(7)},
                        {"created_at", stmt.text(8)}});
    return rows;
}

} // namespace zenlark::governance
