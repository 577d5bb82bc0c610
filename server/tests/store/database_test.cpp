// The database layer behaves the same on SQLite and on PostgreSQL (the suite
// runs against PostgreSQL when ZENLARK_TEST_POSTGRESQL names a server).
#include "store/migrations.hpp"
#include "store/store.hpp"
#include "support/test_support.hpp"

#include <future>
#include <gtest/gtest.h>
#include <limits>
#include <thread>
#include <vector>

namespace {

using zenlark::fixture::TempDir;
using zenlark::fixture::test_database;
namespace store = zenlark::store;

// Column types differ per dialect (BLOB vs BYTEA, INTEGER vs BIGINT, REAL vs DOUBLE PRECISION), so
// both databases can hold 64-bit integers, raw bytes and doubles in the same columns.
std::string table_sql(store::Dialect dialect) {
    return dialect == store::Dialect::Sqlite
               ? "CREATE TABLE kinds (k TEXT, t TEXT, b BLOB, i INTEGER, r REAL)"
               : "CREATE TABLE kinds (k TEXT, t TEXT, b BYTEA, i BIGINT, r DOUBLE PRECISION)";
}

TEST(Database, ValuesComeBackAsTheyWereBound) {
    TempDir dir;
    auto db = store::Database::open(test_database(dir.path()));
    db->exec(table_sql(db->dialect()));
    // The length 10 is given explicitly, so the leading NUL byte is kept instead of ending the
    // string.
    const std::string bytes("\0\x01\xff\x80 raw\r\n", 10);
    // Quotes, a question mark and non-ASCII text in a bound value must come back unchanged. A ?
    // inside a value is never taken as a placeholder.
    const std::string text = "Grüße, 'quoted' ? and \"double\" — ünïcode";
    struct Row {
        std::string key;
        std::optional<std::string> text;
        std::optional<std::string> blob;
        std::optional<int64_t> integer;
        std::optional<double> real;
    };
    // The rows cover the int64 extremes, 0.1 + 0.2 (not exactly 0.3) and a tiny negative double.
    // They also have an empty text and empty blob that must stay distinct from null, and a row of
    // nulls only.
    const Row rows[] = {
        {"all", text, bytes, std::numeric_limits<int64_t>::max(), 0.1 + 0.2},
        {"small", "", std::string(), std::numeric_limits<int64_t>::min(), -1e-300},
        {"nulls", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        auto insert = db->prepare("INSERT INTO kinds (k, t, b, i, r) VALUES (?, ?, ?, ?, ?)");
        insert.bind(1, row.key).bind(2, row.text);
        // Blob and integer are bound with explicit nulls when absent, while text and real go
        // through bind overloads that take optionals.
        row.blob ? insert.bind_blob(3, *row.blob) : insert.bind_null(3);
        row.integer ? insert.bind(4, *row.integer) : insert.bind_null(4);
        insert.bind(5, row.real).run();
        EXPECT_EQ(db->changes(), 1);
    }
    for (const auto& row : rows) {
        // ?1 appears twice but is bound once, which checks that a numbered parameter can repeat.
        // Every key is non-empty, so the second condition never filters a row out.
        auto read = db->prepare("SELECT t, b, i, r FROM kinds WHERE k = ?1 AND ?1 <> ''");
        read.bind(1, row.key);
        ASSERT_TRUE(read.step()) << row.key;
        EXPECT_EQ(read.optional_text(0), row.text) << row.key;
        // The blob is read back as text and compared byte for byte, embedded NUL included.
        EXPECT_EQ(read.optional_text(1), row.blob) << row.key;
        EXPECT_EQ(read.is_null(2), !row.integer) << row.key;
        if (row.integer) {
            EXPECT_EQ(read.integer(2), *row.integer) << row.key;
        }
        EXPECT_EQ(read.optional_real(3), row.real) << row.key;
        // Keys are unique, so each lookup yields exactly one row.
        EXPECT_FALSE(read.step());
    }
    // Aggregates and truth values read as numbers on both.
    auto sums = db->prepare(
        "SELECT COUNT(*), SUM(r), EXISTS (SELECT 1 FROM kinds WHERE k = 'all') FROM kinds");
    ASSERT_TRUE(sums.step());
    EXPECT_EQ(sums.integer(0), 3);
    // SUM skips the null row's r, leaving 0.1 + 0.2 plus the tiny -1e-300. EXPECT_DOUBLE_EQ allows
    // for the rounding in that sum.
    EXPECT_DOUBLE_EQ(sums.real(1), 0.1 + 0.2 - 1e-300);
    // EXISTS is a truth value on PostgreSQL, yet it must still read back as the integer 1.
    EXPECT_EQ(sums.integer(2), 1);
    db->prepare("UPDATE kinds SET i = 7 WHERE k <> ?").bind(1, "all").run();
    // The update matches "small" and "nulls", so changes() reports 2.
    EXPECT_EQ(db->changes(), 2);
}

TEST(Database, FaultsAreErrorsNamingTheCause) {
    TempDir dir;
    auto db = store::Database::open(test_database(dir.path()));
    db->exec(table_sql(db->dialect()));
    // The unknown column may fail at prepare or at run; both happen inside EXPECT_THROW.
    EXPECT_THROW(db->prepare("SELECT nope FROM kinds").run(), store::DatabaseError);
    // The statement has one placeholder, so binding index 2 must throw.
    EXPECT_THROW(db->prepare("SELECT k FROM kinds WHERE k = ?").bind(2, "x"), store::DatabaseError);
    // The connection stays usable after a failed statement and a rolled-back transaction.
    {
        // The transaction's scope ends without a commit. The count of 0 below shows the 'gone' row
        // was not kept, and the connection still runs statements afterward.
        store::WriteTransaction tx(*db);
        db->prepare("INSERT INTO kinds (k) VALUES ('gone')").run();
        EXPECT_THROW(db->exec("INSERT INTO missing VALUES (1)"), store::DatabaseError);
    }
    auto count = db->prepare("SELECT COUNT(*) FROM kinds");
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.integer(0), 0);
}

// Connections keep statements prepared: a text used again starts from its
// first row, with its own parameters, also while the same text is still open
// and after it failed.
TEST(Database, AStatementUsedAgainStartsAfresh) {
    TempDir dir;
    auto db = store::Database::open(test_database(dir.path()));
    db->exec(table_sql(db->dialect()));
    // The unique index lets the test force a failure with a statement text that has already been
    // used.
    db->exec("CREATE UNIQUE INDEX kinds_k ON kinds (k)");
    const std::string insert = "INSERT INTO kinds (k, i) VALUES (?, ?)";
    for (int i = 1; i <= 3; ++i)
        db->prepare(insert).bind(1, "k" + std::to_string(i)).bind(2, i).run();
    // A duplicate k1 insert on the same text must throw. The next use of that text, for k4, must
    // still succeed with its own bindings.
    EXPECT_THROW(db->prepare(insert).bind(1, "k1").bind(2, 9).run(), store::DatabaseError);
    db->prepare(insert).bind(1, "k4").bind(2, 4).run();

    const std::string list = "SELECT k FROM kinds WHERE i >= ? ORDER BY k";
    auto all = [&](int from) {
        std::vector<std::string> keys;
        auto read = db->prepare(list);
        read.bind(1, from);
        while (read.step())
            keys.push_back(read.text(0));
        return keys;
    };
    {
        // The outer read stays open on its first row while all(1) runs the same text with
        // parameter 1. Its next step must still give k3, so its position and its bound 2 were
        // untouched.
        auto outer = db->prepare(list);
        outer.bind(1, 2);
        ASSERT_TRUE(outer.step());
        EXPECT_EQ(outer.text(0), "k2");
        EXPECT_EQ(all(1), (std::vector<std::string>{"k1", "k2", "k3", "k4"}));
        ASSERT_TRUE(outer.step());
        EXPECT_EQ(outer.text(0), "k3");
    }
    // Left after its first row above: the next use starts again.
    EXPECT_EQ(all(2), (std::vector<std::string>{"k2", "k3", "k4"}));
}

// Two Gateways on one database: each read-then-write runs alone, so no
// increment is lost, and the schema is migrated once however many start.
TEST(Database, WritersOfTwoStoresOnOneDatabaseNeverInterleave) {
    TempDir dir;
    auto url = test_database(dir.path());
    // The first Store opens on another thread at the same time as the second, so both may try to
    // migrate the new database at once.
    auto opening =
        std::async(std::launch::async, [&] { return std::make_unique<store::Store>(url); });
    auto second = std::make_unique<store::Store>(url);
    auto first = opening.get();
    second->read([](store::Database& db) {
        // COUNT(*) equal to COUNT(DISTINCT version) means no version was recorded twice. Matching
        // migrations().size() means none is missing.
        auto versions = db.prepare("SELECT COUNT(*), COUNT(DISTINCT version) FROM schema_version");
        ASSERT_TRUE(versions.step());
        EXPECT_EQ(versions.integer(0), versions.integer(1));
        EXPECT_EQ(versions.integer(1), static_cast<int64_t>(store::migrations().size()));
    });
    first->write([](store::Database& db) {
        db.exec("CREATE TABLE counter (n INTEGER NOT NULL)");
        db.exec("INSERT INTO counter VALUES (0)");
    });
    constexpr int rounds = 100;
    // Each increment reads n and writes n + 1 inside one write. If two writes interleaved, both
    // could read the same n and one increment would be lost.
    auto bump = [](store::Store& on) {
        for (int i = 0; i < rounds; ++i) {
            on.write([](store::Database& db) {
                auto read = db.prepare("SELECT n FROM counter");
                read.step();
                db.prepare("UPDATE counter SET n = ?").bind(1, read.integer(0) + 1).run();
            });
        }
    };
    std::vector<std::thread> writers;
    // Two threads per Store, so writes race both within a Store and across the two.
    for (auto* on : {first.get(), second.get(), first.get(), second.get()})
        writers.emplace_back(bump, std::ref(*on));
    for (auto& writer : writers)
        writer.join();
    auto total = first->read([](store::Database& db) {
        auto read = db.prepare("SELECT n FROM counter");
        read.step();
        return read.integer(0);
    });
    // 4 threads × 100 rounds = 400 only if every read-then-write ran alone.
    EXPECT_EQ(total, 4 * rounds);
}

} // namespace
