#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "plugins/store/settings_store.hpp"

using namespace zenlark;
namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "zenlark-store-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(path); }
};

std::unique_ptr<SettingsStore> open_store(const fs::path& file) {
    auto store = SettingsStore::open(file);
    EXPECT_TRUE(store.ok()) << (store.ok() ? "" : store.error());
    return std::move(store).value();
}

} // namespace

TEST(SettingsStore, KeepsValuesAcrossReopenAndAppliesWritesInOrder) {
    TempDir dir;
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
    auto store = open_store(file);
    auto const values = store->load();
    ASSERT_TRUE(values.ok());
    EXPECT_EQ(values.value(), (std::map<std::string, std::string>{
                                  {"theme", "light"},
                                  {"quote'\"; DROP TABLE settings; --", "ünïcode ✓"},
                                  {"empty", ""},
                              }));
}

TEST(SettingsStore, AcknowledgedWritesSurviveAKilledProcess) {
    TempDir dir;
    auto const file = dir.path / "settings.db";
    int acknowledged[2];
    ASSERT_EQ(pipe(acknowledged), 0);
    pid_t const writer = fork();
    if (writer == 0) {
        close(acknowledged[0]);
        auto store = SettingsStore::open(file);
        for (int i = 0;; ++i) {
            if (!store.value()->set("key-" + std::to_string(i), std::to_string(i)))
                _exit(1);
            (void)!write(acknowledged[1], &i, sizeof i);
        }
    }
    close(acknowledged[1]);
    int last = -1, value = 0;
    while (last < 50 && read(acknowledged[0], &value, sizeof value) == sizeof value)
        last = value;
    kill(writer, SIGKILL);
    while (read(acknowledged[0], &value, sizeof value) == sizeof value)
        last = value;
    close(acknowledged[0]);
    waitpid(writer, nullptr, 0);

    auto const values = open_store(file)->load();
    ASSERT_TRUE(values.ok());
    for (int i = 0; i <= last; ++i)
        EXPECT_EQ(values.value().count("key-" + std::to_string(i)), 1u) << i;
}

TEST(SettingsStore, UnusableLocationIsAClearError) {
    TempDir dir;
    fs::path const blocker = dir.path / "file";
    { std::ofstream(blocker) << "x"; }
    auto const store = SettingsStore::open(blocker / "settings.db");
    ASSERT_FALSE(store.ok());
    EXPECT_NE(store.error().find("cannot create"), std::string::npos) << store.error();
}
