/*
 * Scores quality reviews and stores them in qa_reviews, then reads them back. score derives the
 * overall mean and the flag from up to five optional scores, and insert_review stores each score,
 * NULL where absent, alongside those derived values. list_reviews filters by resource and gate
 * level, newest first and capped by a limit, and average_overall takes the mean of overall over a
 * 30-day window.
 */
#include "areas/approvals/reviews.hpp"

#include "util/crypto.hpp"
#include "util/json_or_null.hpp"
#include "util/time.hpp"

#include <chrono>

namespace zenlark::areas::approvals {

using json = nlohmann::json;

namespace {
// Thirty days counted as 720 hours back from now.
constexpr auto average_window = std::chrono::hours(24 * 30);

// The column is read as a real and truncated to an integer. A NULL column gives JSON null.
json optional_integer(const store::Statement& stmt, int column) {
    auto value = stmt.optional_real(column);
    return value ? json(static_cast<int64_t>(*value)) : json(nullptr);
}
} // namespace

Score score(const Scores& scores) {
    Score result;
    double sum = 0;
    int given = 0;
    for (const auto& value : scores) {
        // An absent score neither adds to the sum nor counts toward the mean.
        if (!value)
            continue;
        sum += *value;
        ++given;
        result.flagged = result.flagged || *value == 1;
    }
    if (given > 0) {
        result.overall = sum / given;
        // For example, scores 4, 2, absent, 2, absent give 8/3 ≈ 2.67 and so are flagged, and
        // scores 5, 5, 1 give 3.67 but are flagged for the 1. With no score given, overall stays
        // empty and flagged stays false.
        result.flagged = result.flagged || *result.overall < 3;
    }
    return result;
}

json insert_review(store::Database& db, const std::string& tenant_id, const NewReview& review) {
    auto id = util::uuid_v4();
    auto scored = score(review.scores);
    auto stmt = db.prepare(
        "INSERT INTO qa_reviews (id, tenant_id, resource_type, resource_id, reviewer_user_id, "
        "gate_level, accuracy, relevance, format_compliance, actionability, tone, overall, "
        "flagged, notes, created_at) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    stmt.bind(1, id)
        .bind(2, tenant_id)
        .bind(3, review.resource_type)
        .bind(4, review.resource_id)
        .bind(5, review.reviewer_user_id)
        .bind(6, review.gate_level);
    // Scores fill placeholders 7 to 11 in the array's order: accuracy, relevance,
    // format_compliance, actionability, tone.
    for (size_t i = 0; i < review.scores.size(); ++i) {
        int index = 7 + static_cast<int>(i);
        if (review.scores[i])
            stmt.bind(index, *review.scores[i]);
        else
            stmt.bind_null(index);
    }
    // An empty overall is stored as NULL, and average_overall skips such rows.
    stmt.bind(12, scored.overall)
        .bind(13, scored.flagged ? 1 : 0)
        .bind(14, review.notes)
        .bind(15, util::now_iso())
        .run();
    return {{"id", id}, {"overall", util::or_null(scored.overall)}, {"flagged", scored.flagged}};
}

json list_reviews(store::Database& db, const std::string& tenant_id, const ReviewFilter& filter) {
    // An empty type or id disables its condition. CAST(?4 AS INTEGER) IS NULL holds only when ?4
    // is bound NULL, so then every gate level matches. LIMIT applies after the newest-first
    // ordering.
    auto stmt = db.prepare(
        "SELECT id, resource_type, resource_id, reviewer_user_id, gate_level, accuracy, "
        "relevance, format_compliance, actionability, tone, overall, flagged, notes, created_at "
        "FROM qa_reviews WHERE tenant_id = ?1 AND (?2 = '' OR resource_type = ?2) "
        "AND (?3 = '' OR resource_id = ?3) AND (CAST(?4 AS INTEGER) IS NULL OR gate_level = ?4) "
        "ORDER BY created_at DESC, rowid DESC LIMIT ?5");
    stmt.bind(1, tenant_id).bind(2, filter.resource_type).bind(3, filter.resource_id);
    if (filter.gate_level)
        stmt.bind(4, *filter.gate_level);
    else
        stmt.bind_null(4);
    stmt.bind(5, filter.limit);
    json reviews = json::array();
    while (stmt.step()) {
        auto reviewer = stmt.optional_text(3);
        auto notes = stmt.optional_text(12);
        // flagged comes back here as the stored integer 0 or 1, unlike insert_review, which
        // returns a boolean.
        reviews.push_back({{"id", stmt.text(0)},
                           {"resource_type", stmt.text(1)},
                           {"resource_id", stmt.text(2)},
                           {"reviewer_user_id", util::or_null(reviewer)},
                           {"gate_level", stmt.integer(4)},
                           {"accuracy", optional_integer(stmt, 5)},
                           {"relevance", optional_integer(stmt, 6)},
                           {"format_compliance", optional_integer(stmt, 7)},
                           {"actionability", optional_integer(stmt, 8)},
                           {"tone", optional_integer(stmt, 9)},
                           {"overall", util::or_null(stmt.optional_real(10))},
                           {"flagged", stmt.integer(11)},
                           {"notes", util::or_null(notes)},
                           {"created_at", stmt.text(13)}});
    }
    return reviews;
}

std::optional<double> average_overall(store::Database& db, const std::string& tenant_id) {
    // The cut-off is compared as text with created_at, which util::now_iso writes. This only
    // orders correctly while both use the same ISO format.
    auto since = util::iso_time(std::chrono::system_clock::now() - average_window);
    auto stmt = db.prepare("SELECT AVG(overall) FROM qa_reviews WHERE tenant_id = ? AND "
                           "overall IS NOT NULL AND created_at >= ?");
    stmt.bind(1, tenant_id).bind(2, since);
    // The aggregate always yields one row. AVG over no rows is NULL, which comes back as nothing.
    stmt.step();
    return stmt.optional_real(0);
}

} // namespace zenlark::areas::approvals
