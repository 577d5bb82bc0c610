/*
 * Tests how `load_settings` checks the settings file and where it finds that file.
 */
#include "config.hpp"
#include "support/test_support.hpp"

#include <fstream>
#include <gtest/gtest.h>

using namespace zenlark;

namespace {

TEST(Settings, RunWorkersIsAWholeNumberFromOneTo64DefaultingToTwo) {
    struct Case {
        std::string file;
        // An empty value means `load_settings` must throw `SettingsError`.
        std::optional<size_t> workers; // nothing: refused at start
    };
    std::vector<Case> cases = {
        {"{}", 2},
        {R"({"run_workers": 5})", 5},
        {R"({"run_workers": 64})", 64},
        {R"({"run_workers": 0})", std::nullopt},
        {R"({"run_workers": 65})", std::nullopt},
        {R"({"run_workers": -1})", std::nullopt},
        {R"({"run_workers": 1.5})", std::nullopt},
        {R"({"run_workers": "3"})", std::nullopt},
    };
    for (const auto& c : cases) {
        fixture::TempDir dir;
        // The file is written at `settings_path`, the place `load_settings` reads by default.
        std::ofstream(settings_path(dir.path())) << c.file;
        if (c.workers)
            EXPECT_EQ(load_settings(dir.path()).run_workers, *c.workers) << c.file;
        else
            EXPECT_THROW(load_settings(dir.path()), SettingsError) << c.file;
    }
}

// While ZENLARK_SETTINGS_FILE is set, both loading and `store_admin_password_hash` use that file
// and ignore the data folder's own. It is unset again before the checks that follow, since the
// variable is process-wide.
TEST(Settings, ZenlarkSettingsFileMovesTheFileOutOfTheDataFolder) {
    fixture::TempDir data, config;
    auto const file = config.path() / "settings.json";
    std::ofstream(file) << R"({"run_workers": 7})";
    std::ofstream(data.path() / "settings.json") << R"({"run_workers": 3})";
    setenv("ZENLARK_SETTINGS_FILE", file.c_str(), 1);
    EXPECT_EQ(load_settings(data.path()).run_workers, 7u);
    store_admin_password_hash(data.path(), "hash");
    unsetenv("ZENLARK_SETTINGS_FILE");
    // Loading the config folder by its default name shows the hash went to the file the variable
    // named, and the next line shows the data folder's file still holds 3.
    EXPECT_EQ(load_settings(config.path()).admin_password_hash, "hash");
    EXPECT_EQ(load_settings(data.path()).run_workers, 3u);
}

TEST(Settings, AFileThatIsNotASmallJsonObjectIsRefusedAtStart) {
    // Refused here are a non-object, a truncated object, 100000 nested arrays and a 2 MiB string.
    for (const std::string& file :
         {std::string("[1, 2]"), std::string("{\"run_workers\": "),
          std::string(100000, '[') + std::string(100000, ']'),
          "{\"padding\": \"" + std::string(2 * 1024 * 1024, 'x') + "\"}"}) {
        fixture::TempDir dir;
        std::ofstream(settings_path(dir.path())) << file;
        EXPECT_THROW(load_settings(dir.path()), SettingsError) << file.substr(0, 40);
    }
}

} // namespace
