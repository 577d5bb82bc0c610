/*
 * Tests SettingsStore persistence and error reporting. Values that are set, overwritten and
 * removed in one session must read back after reopening with the last write winning, including a
 * key full of SQL quoting characters and an empty value, while removing a name that was never set
 * must succeed. Opening under a path whose parent is a regular file must fail with a "cannot
 * create" message.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "plugins/store/settings_store.hpp"
#include "scratch_dir.hpp"

using namespace zenlark;
namespace fs = std::filesystem;

namespace {

// Reports an open error as a test failure that shows its text.
std::unique_ptr<SettingsStore> open_store(const fs::path& file) {
    auto store = SettingsStore::open(file);
    EXPECT_TRUE(store.ok()) << (store.ok() ? "" : store.error());
    return std::move(store).value();
}

} // namespace

TEST(SettingsStore, KeepsValuesAcrossReopenAndAppliesWritesInOrder) {
    ScratchDir dir("zenlark-store-");
    // The nested folder does not exist yet, so open must create the missing parent folders.
    auto const file = dir.path / "nested" / "settings.db";
    {
        auto store = open_store(file);
        ASSERT_TRUE(store->set("theme", "dark").ok());
        ASSERT_TRUE(store->set("theme", "light").ok());
        ASSERT_TRUE(store->set("quote'\"; DROP TABLE settings; --", "ünïcode ✓").ok());
        ASSERT_TRUE(store->set("empty", "").ok());
        ASSERT_TRUE(store->set("gone", "x").ok());
        ASSERT_TRUE(store->remove("gone").ok());
        ASSERT_TRUE(store->remove("never-set").ok());
    }
    // The first store was destroyed at the end of the block, so reading through a new one shows
    // the values reached the file.
    auto store = open_store(file);
    auto const values = store->load();
    ASSERT_TRUE(values.ok());
    EXPECT_EQ(values.value(), (std::map<std::string, std::string>{
                                  {"theme", "light"},
                                  {"quote'\"; DROP TABLE settings; --", "ünïcode ✓"},
                                  {"empty", ""},
                              }));
}

TEST(SettingsStore, UnusableLocationIsAClearError) {
    ScratchDir dir("zenlark-store-");
    // blocker is a regular file, so no folder can be created beneath it.
    fs::path const blocker = dir.path / "file";
    { std::ofstream(blocker) << "x"; }
    auto const store = SettingsStore::open(blocker / "settings.db");
    ASSERT_FALSE(store.ok());
    EXPECT_NE(store.error().find("cannot create"), std::string::npos) << store.error();
}
