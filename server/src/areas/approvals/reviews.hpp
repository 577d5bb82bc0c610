#pragma once

#include "store/database.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace zenlark::areas::approvals {

// accuracy, relevance, format_compliance, actionability, tone: 1 to 5 each,
// or absent.
using Scores = std::array<std::optional<int>, 5>;

struct Score {
    std::optional<double> overall; // the mean of the scores given
    bool flagged = false;          // overall under 3, or any score of 1
};
Score score(const Scores& scores);

struct NewReview {
    std::string resource_type;
    std::string resource_id;
    std::string reviewer_user_id;
    int gate_level = 3;
    Scores scores;
    std::optional<std::string> notes;
};

// Records the review; returns {id, overall, flagged (boolean)}.
nlohmann::json insert_review(store::Database& db, const std::string& tenant_id,
                             const NewReview& review);

struct ReviewFilter {
    std::string resource_type; // empty: any
    std::string resource_id;   // empty: any
    std::optional<int> gate_level;
    int limit = 50;
};
// Newest first.
nlohmann::json list_reviews(store::Database& db, const std::string& tenant_id,
                            const ReviewFilter& filter);

// The mean overall score of the reviews of the last 30 days; none without any.
std::optional<double> average_overall(store::Database& db, const std::string& tenant_id);

} // namespace zenlark::areas::approvals
