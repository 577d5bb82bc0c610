/*
 * number_parameters rewrites SQLite's ? and ?N markers into PostgreSQL's $N form. It leaves
 * single-quoted text, double-quoted names and both comment styles untouched, and reports the
 * parameter count.
 */
#include "store/placeholders.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Placeholders, SqliteParametersBecomeNumberedOnesOutsideQuotesAndComments) {
    struct Case {
        const char* sql;
        const char* numbered;
        // The highest number in use rather than the count of markers: "?4" alone gives 4, and "?3,
        // ?, ?1, ?" gives 5.
        int parameters;
    };
    // The last case shows that an unterminated quote swallows the rest of the text, so its ? stays
    // as it is and the count is 0.
    const Case cases[] = {
        {"SELECT 1", "SELECT 1", 0},
        {"a = ? AND b = ?", "a = $1 AND b = $2", 2},
        {"a = ?2 OR b = ?1", "a = $2 OR b = $1", 2},
        // A bare ? takes one more than the highest number so far, as SQLite numbers it.
        {"?3, ?, ?1, ?", "$3, $4, $1, $5", 5},
        {"x = '?' AND y = ?", "x = '?' AND y = $1", 1},
        {"x = 'it''s ?' AND y = ?", "x = 'it''s ?' AND y = $1", 1},
        {"\"odd?name\" = ?", "\"odd?name\" = $1", 1},
        {"a = ? -- why?\n AND b = ?", "a = $1 -- why?\n AND b = $2", 2},
        {"a = ? /* ? */ AND b = ?", "a = $1 /* ? */ AND b = $2", 2},
        {"LIKE ?4 ESCAPE '\\'", "LIKE $4 ESCAPE '\\'", 4},
        {"a = 'unterminated ?", "a = 'unterminated ?", 0},
    };
    for (const auto& c : cases) {
        auto out = zenlark::store::number_parameters(c.sql);
        EXPECT_EQ(out.sql, c.numbered) << c.sql;
        EXPECT_EQ(out.parameters, c.parameters) << c.sql;
    }
}

} // namespace
