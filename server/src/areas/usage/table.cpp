/*
 * Writes and reads the usage ledger. record_usage stores each event in usage_events and folds the
 * same cost into the tenant's monthly_spend row. month_spend reads that running total back as one
 * row, and usage_by_model totals the raw events per model. month_of makes the month key that both
 * the writer and month_spend rely on, so every caller must pass ISO time text.
 */
#include "areas/usage/table.hpp"

#include "util/time.hpp"

namespace zenlark::areas::usage {

using store::Database;

void record_usage(Database& db, const UsageEvent& event) {
    // The resolved time feeds both the event row and its month key, so an event and the total it
    // adds to always fall in the same month.
    auto created_at = event.created_at.empty() ? util::now_iso() : event.created_at;
    db.prepare("INSERT INTO usage_events (tenant_id, user_id, model, provider, tokens_prompt, "
               "tokens_completion, estimated_cost, status, duration_ms, created_at) "
               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(1, event.tenant_id)
        .bind(2, event.user_id)
        .bind(3, event.model)
        .bind(4, event.provider)
        .bind(5, event.tokens_prompt)
        .bind(6, event.tokens_completion)
        .bind(7, event.estimated_cost)
        .bind(8, event.status)
        .bind(9, event.duration_ms)
        .bind(10, created_at)
        .run();
    // An upsert: the first event of a month inserts a count of 1, and later ones add their cost
    // and one request to the existing (tenant_id, month) row.
    db.prepare("INSERT INTO monthly_spend (tenant_id, month, estimated_cost, request_count) "
               "VALUES (?, ?, ?, 1) ON CONFLICT (tenant_id, month) DO UPDATE SET "
               "estimated_cost = monthly_spend.estimated_cost + excluded.estimated_cost, "
               "request_count = monthly_spend.request_count + 1")
        .bind(1, event.tenant_id)
        .bind(2, month_of(created_at))
        .bind(3, event.estimated_cost)
        .run();
}

nlohmann::json usage_by_model(Database& db, const std::string& tenant_id,
                              const std::string& since) {
    auto stmt = db.prepare(
        "SELECT model, COUNT(*), SUM(tokens_prompt), SUM(tokens_completion), SUM(estimated_cost) "
        "FROM usage_events WHERE tenant_id = ? AND created_at >= ? GROUP BY model ORDER BY model");
    stmt.bind(1, tenant_id).bind(2, since);
    auto rows = nlohmann::json::array();
    // A tenant with no events since `since` gets an empty array rather than null.
    while (stmt.step())
        rows.push_back({{"model", stmt.text(0)},
                        {"request_count", stmt.integer(1)},
                        {"tokens_prompt", stmt.integer(2)},
                        {"tokens_completion", stmt.integer(3)},
                        {"estimated_cost", stmt.real(4)}});
    return rows;
}

double month_spend(Database& db, const std::string& tenant_id, const std::string& month) {
    auto used =
        db.prepare("SELECT estimated_cost FROM monthly_spend WHERE tenant_id = ? AND month = ?");
    used.bind(1, tenant_id).bind(2, month);
    // No row for that month means nothing has been recorded yet, and it reads as zero spend.
    return used.step() ? used.real(0) : 0.0;
}

std::string month_of(const std::string& iso_time) {
    // Takes the first seven characters, e.g. "YYYY-MM-DDThh:mm:ss" gives "YYYY-MM". The date is
    // not checked, so shorter text yields a shorter key.
    return iso_time.substr(0, 7);
}

} // namespace zenlark::areas::usage
