/*
 * Exercises schema migration. migrate(db, n) brings a bare Database up to version n and returns
 * it, while migrate(db) goes to the latest. Constructing a Store on a data directory runs whatever
 * steps remain and throws on a version it does not know. The cases build databases at earlier
 * versions, or load a previous release's dump, then upgrade them. They compare the result with a
 * fresh schema and with the rows that were there, check that a failing step leaves nothing behind,
 * and check how a later step turns duplicate catalogue tool rows into install records.
 */
#include "areas/tenants/table.hpp"
#include "areas/usage/table.hpp"
#include "auth/accounts.hpp"
#include "store/migrations.hpp"
#include "store/store.hpp"
#include "support/test_support.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <map>

using namespace zenlark;

TEST(Migrations, NewerBinaryUpgradesAnOlderDataDirKeepingRows) {
    fixture::TempDir dir;
    std::string key;
    {
        // A data dir as the first release left it: schema version 1 only.
        store::Database db(store::Store::database_path(dir.path()).string());
        // Stops after version 1 and returns it, leaving the data directory as an early release
        // would.
        ASSERT_EQ(store::migrate(db, 1), 1);
        auto tenant = areas::tenants::ensure_tenant(db, "legacy");
        // Written as the first release wrote users (no role column yet).
        db.prepare("INSERT INTO users (id, tenant_id, email, name, created_at) "
                   "VALUES ('u-old', ?, 'old@example.com', 'Old User', '2024-01-01T00:00:00.000Z')")
            .bind(1, tenant)
            .run();
        // The key is created before the upgrade so that the old user can be found through it
        // afterward.
        key = auth::create_api_key(db, tenant, "u-old");
    }
    // Opening a Store on the old directory runs every remaining step.
    store::Store upgraded(dir.path());
    upgraded.read([&](store::Database& db) {
        EXPECT_EQ(store::schema_version(db), store::migrations().back().version);
        auto principal = auth::find_api_key(db, key);
        ASSERT_TRUE(principal);
        auto user = auth::find_user(db, principal->tenant_id, principal->user_id);
        ASSERT_TRUE(user);
        EXPECT_EQ(user->email, "old@example.com");
        // The tenant's first user governs it after the upgrade.
        EXPECT_EQ(user->role, auth::Role::Admin);
        // Tables of later versions exist and the record reads through them.
        auto record = areas::tenants::tenant_record(db, principal->tenant_id);
        ASSERT_TRUE(record);
        EXPECT_EQ((*record)["slug"], "legacy");
    });
    // Opening again is a no-op.
    store::Store again(dir.path());
    again.read([](store::Database& db) {
        auto count = db.prepare("SELECT COUNT(*) FROM schema_version");
        count.step();
        // One schema_version row per step: reopening added none.
        EXPECT_EQ(count.integer(0), static_cast<int64_t>(store::migrations().size()));
    });
}

TEST(Migrations, RefusesADataDirFromANewerBinary) {
    fixture::TempDir dir;
    {
        store::Database db(store::Store::database_path(dir.path()).string());
        store::migrate(db);
        // Records a version no migration has, so the next open meets a database newer than this
        // binary.
        db.exec("INSERT INTO schema_version VALUES (9999, 'from the future', '2099-01-01')");
    }
    // The Store constructor refuses the directory with a DatabaseError instead of opening it.
    EXPECT_THROW(store::Store{dir.path()}, store::DatabaseError);
}

TEST(Migrations, VersionsAreConsecutive) {
    int expected = 1;
    // Versions must start at 1 and rise by one with no gaps, so a version number equals its
    // position in the list.
    for (const auto& migration : store::migrations())
        EXPECT_EQ(migration.version, expected++) << migration.description;
}

namespace {

// Every table's name and row count, and the schema as SQLite keeps it.
struct Snapshot {
    std::map<std::string, int64_t> rows;
    std::vector<std::string> schema;
};

// Walks sqlite_master by name, skipping SQLite's own objects. Schema lines carry type, name and
// CREATE text, so index differences show too; row counts are taken for tables only.
Snapshot snapshot(store::Database& db) {
    Snapshot shot;
    auto tables = db.prepare("SELECT type, name, sql FROM sqlite_master "
                             "WHERE name NOT LIKE 'sqlite_%' ORDER BY name");
    while (tables.step()) {
        shot.schema.push_back(tables.text(0) + " " + tables.text(1) + ": " + tables.text(2));
        if (tables.text(0) != "table")
            continue;
        // The table name is concatenated rather than bound, because it is an identifier, and it
        // comes straight from sqlite_master.
        auto count = db.prepare("SELECT COUNT(*) FROM " + tables.text(1));
        count.step();
        shot.rows[tables.text(1)] = count.integer(0);
    }
    return shot;
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path);
    // Reads the whole file into one string for db.exec.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(Migrations, APreviousReleaseDatabaseUpgradesWithEveryRowAndTheFreshSchema) {
    fixture::TempDir old_dir, fresh_dir;
    Snapshot before;
    {
        store::Database db(store::Store::database_path(old_dir.path()).string());
        // The dump lists tables by name, not in foreign-key order.
        db.exec("PRAGMA foreign_keys=OFF");
        db.exec(
            read_file(std::filesystem::path(ZENLARK_GATEWAY_FIXTURES) / "previous_release.sql"));
        // Taken before any Store opens the file, so it reflects the dump as loaded.
        before = snapshot(db);
    }
    ASSERT_EQ(before.rows.size(), 12u); // eleven tables and schema_version
    for (const auto& [table, count] : before.rows)
        EXPECT_GT(count, 0) << table;

    store::Store upgraded(old_dir.path());
    // A Store on an empty directory gives the reference schema, and the upgraded one must match
    // its text exactly.
    store::Store fresh(fresh_dir.path());
    auto after = upgraded.read([](store::Database& db) { return snapshot(db); });
    auto schema = fresh.read([](store::Database& db) { return snapshot(db).schema; });
    EXPECT_EQ(after.schema, schema);
    // Each table keeps its row count. schema_version instead grows to one row per known migration.
    for (const auto& [table, count] : before.rows)
        EXPECT_EQ(after.rows[table], table == "schema_version"
                                         ? static_cast<int64_t>(store::migrations().size())
                                         : count)
            << table;
    upgraded.read([](store::Database& db) {
        EXPECT_EQ(store::schema_version(db), store::migrations().back().version);
        // Running monthly figures start from the usage already recorded.
        EXPECT_EQ(areas::usage::month_spend(db, "11111111-1111-4111-8111-111111111111", "2025-01"),
                  0.25);
    });
}

TEST(Migrations, AStepThatFailsPartWayLeavesNothingBehind) {
    fixture::TempDir dir;
    store::Database db(store::Store::database_path(dir.path()).string());
    // Stops at 3 so that step 4 is the next one migrate(db) runs.
    ASSERT_EQ(store::migrate(db, 3), 3);
    // Step 4 creates skills first and runs last; a runs table made by hand
    // makes it fail after its first statements have run.
    db.exec("CREATE TABLE runs (id TEXT)");
    // The whole migrate call throws on step 4 and reports the failure.
    EXPECT_THROW(store::migrate(db), store::DatabaseError);
    // The version stays at 3 and the skills table made by step 4's first statements is gone, so
    // the step was undone as a whole.
    EXPECT_EQ(store::schema_version(db), 3);
    auto skills = db.prepare("SELECT COUNT(*) FROM sqlite_master WHERE name = 'skills'");
    skills.step();
    EXPECT_EQ(skills.integer(0), 0);
}

TEST(Migrations, CatalogueInstallRowsThatDuplicateAToolGoAndBecomeInstallRecords) {
    fixture::TempDir dir;
    store::Database db(store::Store::database_path(dir.path()).string());
    // Stops at 5 so that the rows below are written under the version-5 tools schema before a
    // later step rewrites them.
    ASSERT_EQ(store::migrate(db, 5), 5);
    db.exec("INSERT INTO tenants (id, slug, name, created_at, updated_at) VALUES "
            "('ta', 'a', 'A', 'x', 'x'), ('tb', 'b', 'B', 'x', 'x')");
    struct Row {
        const char *id, *tenant, *name, *slug;
    };
    // Rows in insertion order; a null slug is a tool the interface created.
    for (const auto& row : std::vector<Row>{
             {"hand-gh", "ta", "GitHub", nullptr},
             {"inst-gh", "ta", "GitHub", "github"},       // duplicates the hand-made one
             {"inst-slack", "ta", "Slack", "slack"},      // alone: kept
             {"inst-mem-1", "ta", "Memory", "memory"},    // the older of two: kept
             {"inst-mem-2", "ta", "Memory", "memory"},    // duplicates the older one
             {"inst-gh-b", "tb", "GitHub", "github"},     // another tenant's: kept
             {"hand-files", "ta", "Filesystem", nullptr}, // hand-made rows are never touched
             {"hand-files-2", "ta", "Filesystem", nullptr}}) {
        auto insert = db.prepare("INSERT INTO tools (id, tenant_id, name, tool_type, "
                                 "catalogue_slug, created_at, updated_at) "
                                 "VALUES (?, ?, ?, 'mcp_stdio', ?, 'c', 'u')");
        insert.bind(1, row.id).bind(2, row.tenant).bind(3, row.name);
        // A null slug is bound as nullopt, which stores SQL NULL.
        insert.bind(4, row.slug ? std::optional<std::string>(row.slug) : std::nullopt).run();
    }
    store::migrate(db);

    auto column = [&](const std::string& sql) {
        std::vector<std::string> found;
        auto rows = db.prepare(sql);
        while (rows.step())
            found.push_back(rows.text(0));
        return found;
    };
    // The rows removed are inst-gh and inst-mem-2: each has a catalogue slug and the same tenant
    // and name as an earlier row. Hand-made rows stay even when two share a name, and another
    // tenant's row is kept.
    EXPECT_EQ(column("SELECT id FROM tools ORDER BY rowid"),
              (std::vector<std::string>{"hand-gh", "inst-slack", "inst-mem-1", "inst-gh-b",
                                        "hand-files", "hand-files-2"}));
    // Every row that had a catalogue slug gets an install record under its own id, whether its
    // tool row was kept or removed. Hand-made rows get none.
    EXPECT_EQ(
        column("SELECT id || ' ' || tenant_id || ' ' || entry_slug || ' ' || name "
               "FROM marketplace_installs ORDER BY id"),
        (std::vector<std::string>{"inst-gh ta github GitHub", "inst-gh-b tb github GitHub",
                                  "inst-mem-1 ta memory Memory", "inst-mem-2 ta memory Memory",
                                  "inst-slack ta slack Slack"}));
}
