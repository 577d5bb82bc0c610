/*
 * Checks the updater's pure logic: filling the manifest URL from the configuration, ordering
 * version strings, and accepting or refusing manifest texts.
 */
#include <gtest/gtest.h>

#include "plugins/updater/update_logic.hpp"

using namespace zenlark;

TEST(Updater, FillsTheManifestTemplate) {
    UpdateConfig const config{"https://updates.example.com/", "", "0.1.0", "linux", "x86_64"};
    // The base ends in a slash, yet the result has no doubled slash; the fourth, fifth and third
    // config values follow as path segments.
    EXPECT_EQ(manifest_url(config), "https://updates.example.com/manifest/linux/x86_64/0.1.0");
}

TEST(Updater, ComparesVersions) {
    struct Case {
        const char* left;
        const char* right;
        int sign;
    };
    const Case cases[] = {
        {"0.1.0", "0.1.0", 0},       {"0.2.0", "0.1.0", 1},       {"0.1.0", "0.10.0", -1},
        {"v1.0.0", "0.9.9", 1},      {"1.0.0-beta", "1.0.0", -1}, {"1.0.0", "1.0.0-rc.1", 1},
        {"1.0.0+build", "1.0.0", 0}, {"1.0", "1.0.0", 0},         {"2", "1.9.9", 1},
    };
    for (auto const& c : cases) {
        int const result = compare_versions(c.left, c.right);
        // Only the sign is compared, so any magnitude passes. The cases show numeric components
        // (0.1.0 below 0.10.0), an ignored leading v, a pre-release below its release, ignored
        // build metadata, and missing components equal to zero.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.left << " vs " << c.right;
    }
}

TEST(Updater, ReadsManifests) {
    struct Case {
        const char* name;
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {"complete",
         R"({"version":"0.2.0","date":"2026-01-01","body":"notes","url":"https://x/p","signature":"AA=="})",
         true},
        {"without notes", R"({"version":"0.2.0","url":"https://x/p","signature":"AA=="})", true},
        {"no signature", R"({"version":"0.2.0","url":"https://x/p"})", false},
        {"version not text", R"({"version":2,"url":"u","signature":"s"})", false},
        {"not an object", R"(["0.2.0"])", false},
        {"not json", "<html>", false},
    };
    for (auto const& c : cases)
        EXPECT_EQ(parse_manifest(c.text).ok(), c.ok) << c.name;
}
