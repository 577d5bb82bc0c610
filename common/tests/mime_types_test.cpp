/*
 * Checks mime_type_for against a table of paths. The table covers known extensions in either case,
 * a dot in a directory name, a double extension, a leading or trailing dot, unknown extensions and
 * the empty path. Each failure is reported together with the path that caused it.
 */
#include <gtest/gtest.h>

#include "common/mime_types.hpp"

using zenlark::mime_type_for;

TEST(MimeTypes, ChoosesByTheLastSegmentsExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"/index.html", "text/html; charset=utf-8"},
        {"/assets/index-abc123.js", "text/javascript; charset=utf-8"},
        {"worker.mjs", "text/javascript; charset=utf-8"},
        {"/assets/two words.css", "text/css; charset=utf-8"},
        {"/assets/app.js.map", "application/json"},
        {"/icons/logo.svg", "image/svg+xml"},
        {"photo.jpeg", "image/jpeg"},
        {"photo.jpg", "image/jpeg"},
        {"spinner.gif", "image/gif"},
        {"/fonts/inter.woff2", "font/woff2"},
        {"/fonts/inter.woff", "font/woff"},
        {"module.wasm", "application/wasm"},
        {"notes.txt", "text/plain; charset=utf-8"},
        {"/a.json", "application/json"},
        {"/a.png", "image/png"},
        {"/LOGO.PNG", "image/png"},
        {"/a.unknown", "application/octet-stream"},
        {"/Index.Html", "text/html; charset=utf-8"},
        {"/archive.tar.gz", "application/octet-stream"},
        {"/no-extension", "application/octet-stream"},
        {"/dotted.dir/readme", "application/octet-stream"},
        {"/.html", "application/octet-stream"},
        {"/trailing.", "application/octet-stream"},
        {"/script.jsx", "application/octet-stream"},
        {"", "application/octet-stream"},
    };
    // Every case runs even after a failure, because EXPECT_EQ does not stop the test.
    for (auto const& [path, type] : cases)
        EXPECT_EQ(mime_type_for(path), type) << path;
}
