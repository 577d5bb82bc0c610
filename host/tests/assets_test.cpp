/*
 * Checks that an AssetTable built from the fixture files answers each path with a status, a MIME
 * type and a body. "/" serves index.html, a query and fragment are ignored, and %20 is decoded.
 * Missing files, ".." segments, directory paths and paths without a leading slash all get a
 * plain-text 404 "Not Found".
 */
#include <gtest/gtest.h>

#include "assets/asset_table.hpp"

namespace zenlark {
// Supplies the embedded files the table is built from; the expected bodies below are their
// contents.
std::span<const EmbeddedFile> fixture_document();
}

using namespace zenlark;

TEST(AssetTable, ServesEmbeddedFilesByPath) {
    AssetTable const table(fixture_document());
    struct Case {
        std::string path;
        int status;
        std::string mime_type;
        std::string body;
    };
    const Case cases[] = {
        {"/index.html", 200, "text/html; charset=utf-8",
         "<!doctype html><title>Zenlark</title><div id=\"root\"></div>\n"},
        {"/", 200, "text/html; charset=utf-8",
         "<!doctype html><title>Zenlark</title><div id=\"root\"></div>\n"},
        {"/index.html?v=2#top", 200, "text/html; charset=utf-8",
         "<!doctype html><title>Zenlark</title><div id=\"root\"></div>\n"},
        {"/assets/app.js", 200, "text/javascript; charset=utf-8",
         "console.log(\"é ünïcode ✓\");\n"},
        {"/assets/two%20words.css", 200, "text/css; charset=utf-8", "body{margin:0}\n"},
        {"/assets/missing.js", 404, "text/plain; charset=utf-8", "Not Found"},
        {"/assets/../index.html", 404, "text/plain; charset=utf-8", "Not Found"},
        {"/assets", 404, "text/plain; charset=utf-8", "Not Found"},
        {"index.html", 404, "text/plain; charset=utf-8", "Not Found"},
    };
    // Each expectation streams the path into its failure message, so a failing row names itself.
    for (auto const& c : cases) {
        auto const response = table.serve(c.path);
        EXPECT_EQ(response.status, c.status) << c.path;
        EXPECT_EQ(response.mime_type, c.mime_type) << c.path;
        EXPECT_EQ(response.body, c.body) << c.path;
    }
    // The table must report some stored data once it is built from a non-empty fixture.
    EXPECT_GT(table.compressed_size(), 0u);
}
