/*
 * Exercises Args, the reader over a JSON argument object. Each accessor returns a Result whose
 * error text names the argument, and errors from nested objects prefix the parent key, as in
 * "options.env". The second test shows that a value which is not an object reads as though every
 * key were absent.
 */
#include <gtest/gtest.h>

#include "bridge/args.hpp"

using namespace zenlark;
using nlohmann::json;

namespace {

// Turns a Result into its error text, or an empty string on success, so EXPECT_EQ can compare
// errors directly.
template <class T> std::string error_of(const Result<T>& result) {
    return result.ok() ? std::string() : result.error();
}

} // namespace

TEST(Args, ReadsValuesAndNamesTheArgumentInEachError) {
    // "big" holds 2^64 − 1, which integer() must reject as out of range. "wide" holds 256, one
    // past the byte range, so bytes() must refuse it.
    Args const args(json{{"program", "sh"},
                         {"count", 3},
                         {"ratio", 0.5},
                         {"nothing", nullptr},
                         {"big", 18446744073709551615ull},
                         {"list", {"a", "b"}},
                         {"mixed", {"a", 1}},
                         {"bytes", {104, 105}},
                         {"wide", {104, 256}},
                         {"options", {{"env", {{"A", "1"}, {"B", 2}}}, {"cwd", "/tmp"}}}});

    EXPECT_EQ(args.text("program").value(), "sh");
    EXPECT_EQ(error_of(args.text("absent")), "missing absent");
    // A JSON null counts as missing, just like an absent key, so text_or falls back to its default
    // for "nothing".
    EXPECT_EQ(error_of(args.text("nothing")), "missing nothing");
    EXPECT_EQ(error_of(args.text("count")), "count must be a text");
    EXPECT_EQ(args.text_or("nothing", "main").value(), "main");
    EXPECT_FALSE(args.optional_text("absent").value().has_value());

    EXPECT_EQ(args.integer("count").value(), 3);
    EXPECT_EQ(error_of(args.integer("ratio")), "ratio must be a whole number");
    EXPECT_EQ(error_of(args.integer("big")), "big is out of range");
    EXPECT_FALSE(args.optional_int("nothing").value().has_value());
    EXPECT_EQ(args.number("ratio").value(), 0.5);
    EXPECT_EQ(args.number_or("absent", 800).value(), 800);
    EXPECT_EQ(error_of(args.number("program")), "program must be a number");

    EXPECT_EQ(args.text_list("list").value(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(args.text_list("absent").value().empty());
    EXPECT_EQ(error_of(args.text_list("mixed")), "mixed must be a list of texts");

    // bytes() takes either a text, read as its characters, or a list of byte values; 104 and 105
    // give "hi".
    EXPECT_EQ(args.bytes("program").value(), "sh");
    EXPECT_EQ(args.bytes("bytes").value(), "hi");
    EXPECT_EQ(error_of(args.bytes("wide")), "wide must be a text or a list of bytes");

    auto const options = args.object("options");
    ASSERT_TRUE(options.ok());
    EXPECT_EQ(options.value().text("cwd").value(), "/tmp");
    // The error comes from B mapping to the number 2, and it carries the "options." prefix from
    // the enclosing object.
    EXPECT_EQ(error_of(options.value().text_map("env")), "options.env must map names to texts");
    EXPECT_EQ(error_of(options.value().text("shell")), "missing options.shell");
    EXPECT_EQ(error_of(args.object("list")), "list must be an object");
    EXPECT_FALSE(args.optional_object("nothing").value().has_value());
}

TEST(Args, ToleratesArgumentsThatAreNotAnObject) {
    // An array in place of an object is not an error in itself: every key reads as missing, and
    // value() yields null.
    Args const args(json::array());
    EXPECT_EQ(error_of(args.text("program")), "missing program");
    EXPECT_TRUE(args.value("program").is_null());
}
