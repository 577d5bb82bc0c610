#include "store/accounts.hpp"
#include "store/migrations.hpp"
#include "store/store.hpp"
#include "support/test_support.hpp"

#include <gtest/gtest.h>

using namespace zenlark;

TEST(Migrations, NewerBinaryUpgradesAnOlderDataDirKeepingRows) {
    fixture::TempDir dir;
    std::string key;
    {
        // A data dir as the first release left it: schema version 1 only.
        store::Database db(store::Store::database_path(dir.path()).string());
        ASSERT_EQ(store::migrate(db, 1), 1);
        auto tenant = store::ensure_tenant(db, "legacy");
        auto user = store::ensure_user(db, tenant, "old@example.com", "Old User");
        key = store::create_api_key(db, tenant, user.id);
    }
    store::Store upgraded(dir.path());
    upgraded.read([&](store::Database& db) {
        EXPECT_EQ(store::schema_version(db), store::migrations().back().version);
        auto principal = store::find_api_key(db, key);
        ASSERT_TRUE(principal);
        auto user = store::find_user(db, principal->tenant_id, principal->user_id);
        ASSERT_TRUE(user);
        EXPECT_EQ(user->email, "old@example.com");
        // Tables of later versions exist and the record reads through them.
        auto record = store::tenant_record(db, principal->tenant_id);
        ASSERT_TRUE(record);
        EXPECT_EQ((*record)["slug"], "legacy");
    });
    // Opening again is a no-op.
    store::Store again(dir.path());
    again.read([](store::Database& db) {
        auto count = db.prepare("SELECT COUNT(*) FROM schema_version");
        count.step();
        EXPECT_EQ(count.integer(0), static_cast<int64_t>(store::migrations().size()));
    });
}

TEST(Migrations, RefusesADataDirFromANewerBinary) {
    fixture::TempDir dir;
    {
        store::Database db(store::Store::database_path(dir.path()).string());
        store::migrate(db);
        db.exec("INSERT INTO schema_version VALUES (9999, 'from the future', '2099-01-01')");
    }
    EXPECT_THROW(store::Store{dir.path()}, store::DatabaseError);
}

TEST(Migrations, VersionsAreConsecutive) {
    int expected = 1;
    for (const auto& migration : store::migrations())
        EXPECT_EQ(migration.version, expected++) << migration.description;
}
