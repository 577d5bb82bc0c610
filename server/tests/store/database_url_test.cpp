/*
 * Checks parse_database_url, which returns either a DatabaseUrl with its dialect and target or an
 * error string, and DatabaseUrl::redacted. A sqlite: URL keeps only the file path as its target,
 * while a PostgreSQL URL under either scheme keeps the whole text.
 */
#include "store/database_url.hpp"

#include <gtest/gtest.h>

namespace {

using zenlark::store::DatabaseUrl;
using zenlark::store::Dialect;

TEST(DatabaseUrl, NamesSqliteFilesAndPostgresqlServersAndRefusesTheRest) {
    struct Case {
        const char* text;
        bool ok;
        // Ignored for the failing cases, which only check the error text.
        Dialect dialect;
        // The expected target when parsing succeeds; otherwise a fragment that the error message
        // must contain.
        const char* target_or_error;
    };
    const Case cases[] = {
        {"sqlite:/var/lib/zenlark/gateway.db", true, Dialect::Sqlite,
         "/var/lib/zenlark/gateway.db"},
        {"sqlite:relative.db", true, Dialect::Sqlite, "relative.db"},
        {"postgresql://u:p@db:5432/zenlark", true, Dialect::Postgresql,
         "postgresql://u:p@db:5432/zenlark"},
        {"postgres://db/zenlark", true, Dialect::Postgresql, "postgres://db/zenlark"},
        {"sqlite:", false, Dialect::Sqlite, "sqlite: needs a file path"},
        {"mysql://db/zenlark", false, Dialect::Sqlite, "must start with sqlite: or postgresql://"},
        {"", false, Dialect::Sqlite, "must start with"},
    };
    for (const auto& c : cases) {
        auto parsed = zenlark::store::parse_database_url(c.text);
        if (!c.ok) {
            ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.text;
            // A substring match, so the message may add detail around the expected phrase.
            EXPECT_NE(std::get<std::string>(parsed).find(c.target_or_error), std::string::npos)
                << c.text << ": " << std::get<std::string>(parsed);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<DatabaseUrl>(parsed)) << c.text;
        EXPECT_EQ(std::get<DatabaseUrl>(parsed).dialect, c.dialect) << c.text;
        EXPECT_EQ(std::get<DatabaseUrl>(parsed).target, c.target_or_error) << c.text;
    }
}

TEST(DatabaseUrl, TheRedactedFormKeepsEverythingButThePassword) {
    struct Case {
        const char* target;
        const char* redacted;
    };
    // The second case puts an @ inside the password, and the expected form masks everything up to
    // the last @ before the host. Targets with no password come back unchanged.
    const Case cases[] = {
        {"postgresql://zenlark:s3cret@db:5432/gw", "postgresql://zenlark:***@db:5432/gw"},
        {"postgresql://zenlark:p@ss@db/gw?sslmode=require",
         "postgresql://zenlark:***@db/gw?sslmode=require"},
        {"postgresql://zenlark@db/gw", "postgresql://zenlark@db/gw"},
        {"postgresql://db:5432/gw", "postgresql://db:5432/gw"},
    };
    for (const auto& c : cases)
        EXPECT_EQ((DatabaseUrl{Dialect::Postgresql, c.target}.redacted()), c.redacted) << c.target;
    // A SQLite URL's redacted form is the file path with its sqlite: prefix put back.
    EXPECT_EQ((DatabaseUrl{Dialect::Sqlite, "/d/gateway.db"}.redacted()), "sqlite:/d/gateway.db");
}

} // namespace
