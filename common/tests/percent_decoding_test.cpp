/*
 * Runs percent_decode over named cases. They cover escapes in both hex cases, malformed escapes
 * kept verbatim, a NUL byte and invalid UTF-8 passed through as raw bytes, and '+' read as itself
 * or as a space depending on PlusSign.
 */
#include <gtest/gtest.h>

#include "common/percent_decoding.hpp"

using zenlark::percent_decode;
using zenlark::PlusSign;

TEST(PercentDecoding, DecodesEscapesAndKeepsMalformedOnes) {
    struct Case {
        const char* name;
        std::string input;
        PlusSign plus;
        std::string expected;
    };
    // "%2541" shows that decoding is single-pass: "%25" becomes "%" and the following "41" is not
    // reread as an escape. The NUL case builds its strings with an explicit length, because a C
    // literal would stop at the NUL.
    const Case cases[] = {
        {"plain", "/assets/app.js", PlusSign::Literal, "/assets/app.js"},
        {"space", "/two%20words.css", PlusSign::Literal, "/two words.css"},
        {"lower and upper hex", "%2f%2F", PlusSign::Literal, "//"},
        {"escape at the very end", "a%41", PlusSign::Literal, "aA"},
        {"multi-byte character", "caf%C3%A9", PlusSign::Literal, "caf\xC3\xA9"},
        {"encoded percent is not decoded twice", "%2541", PlusSign::Literal, "%41"},
        {"lone percent", "100%", PlusSign::Literal, "100%"},
        {"one digit at the end", "a%4", PlusSign::Literal, "a%4"},
        {"non-hex digits", "%zz%4g", PlusSign::Literal, "%zz%4g"},
        {"percent before a valid escape", "%%41", PlusSign::Literal, "%A"},
        {"NUL byte", "a%00b", PlusSign::Literal, std::string("a\0b", 3)},
        {"invalid UTF-8 passes through", "%FF", PlusSign::Literal, "\xFF"},
        {"plus in a path", "a+b", PlusSign::Literal, "a+b"},
        {"plus in a query", "a+b", PlusSign::Space, "a b"},
        {"encoded plus in a query", "a%2Bb", PlusSign::Space, "a+b"},
        {"empty", "", PlusSign::Space, ""},
    };
    for (auto const& c : cases)
        EXPECT_EQ(percent_decode(c.input, c.plus), c.expected) << c.name;
}
