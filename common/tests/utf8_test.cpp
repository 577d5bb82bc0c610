/*
 * Feeds each case's reads to a fresh Utf8StreamDecoder. It compares what every decode call
 * returned, followed by finish's output, with the expected list. The cases cover characters split
 * across two or three reads, stray and invalid bytes, overlongs, surrogates, a code point above
 * U+10FFFF and an unfinished character at the end.
 */
#include <gtest/gtest.h>

#include "common/utf8.hpp"

using zenlark::Utf8StreamDecoder;

TEST(Utf8StreamDecoder, DeliversCharactersWholeAcrossReads) {
    struct Case {
        const char* name;
        std::vector<std::string> reads;
        std::vector<std::string> pieces; // what each read yields, then what finish() yields
    };
    // U+FFFD as UTF-8, used to build the longer expectations.
    std::string const fffd = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"ascii", {"ab", "c"}, {"ab", "c", ""}},
        {"two-byte split", {"caf\xC3", "\xA9!"}, {"caf", "\xC3\xA9!", ""}},
        {"euro split in three", {"\xE2", "\x82", "\xAC"}, {"", "", "\xE2\x82\xAC", ""}},
        {"emoji split 3+1", {"\xF0\x9F\x98", "\x80"}, {"", "\xF0\x9F\x98\x80", ""}},
        {"stray continuation",
         {"a\x80"
          "b"},
         {"a\xEF\xBF\xBD"
          "b",
          ""}},
        {"invalid lead", {"\xFF"}, {"\xEF\xBF\xBD", ""}},
        {"overlong", {"\xC0\xAF"}, {"\xEF\xBF\xBD\xEF\xBF\xBD", ""}},
        {"surrogate", {"\xED\xA0\x80"}, {"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", ""}},
        {"broken sequence then ascii",
         {"\xE2\x82"
          "A"},
         {"\xEF\xBF\xBD"
          "A",
          ""}},
        {"unfinished at the end", {"ok\xE2\x82"}, {"ok", "\xEF\xBF\xBD"}},
        {"emoji split 1+3", {"\xF0", "\x9F\x98\x80"}, {"", "\xF0\x9F\x98\x80", ""}},
        {"highest code point", {"\xF4\x8F\xBF\xBF"}, {"\xF4\x8F\xBF\xBF", ""}},
        {"above U+10FFFF", {"\xF4\x90\x80\x80"}, {fffd + fffd + fffd + fffd, ""}},
        {"overlong three-byte", {"\xE0\x80\xAF"}, {fffd + fffd + fffd, ""}},
        {"NUL passes through", {std::string("a\0b", 3)}, {std::string("a\0b", 3), ""}},
        {"replacement character stays", {"\xEF\xBF\xBD"}, {"\xEF\xBF\xBD", ""}},
    };
    for (auto const& c : cases) {
        // A new decoder per case keeps bytes held back by one case from leaking into the next.
        Utf8StreamDecoder decoder;
        std::vector<std::string> pieces;
        for (auto const& read : c.reads)
            pieces.push_back(decoder.decode(read));
        // finish always supplies the last piece, so every expected list ends with its result,
        // which is empty when nothing was pending.
        pieces.push_back(decoder.finish());
        EXPECT_EQ(pieces, c.pieces) << c.name;
    }
}
