/*
 * Tests that `SseParser::feed` keeps partial input between calls and returns only events ended by
 * a blank line.
 */
#include "chat/sse.hpp"

#include <gtest/gtest.h>

using zenlark::chat::SseParser;

TEST(SseParser, YieldsTheSameEventsHoweverTheBytesAreCut) {
    const std::string stream = "event: message_start\ndata: {\"a\":1}\n\n"
                               ": keep-alive comment\n\n"
                               "data: line one\r\ndata: line two\r\n\r\n"
                               "data: [DONE]\n\n";
    // Every piece size from 1 to the whole stream is tried, so cuts land inside field names and
    // between "\r" and "\n".
    for (size_t piece = 1; piece <= stream.size(); ++piece) {
        SseParser parser;
        std::vector<zenlark::chat::SseEvent> events;
        for (size_t at = 0; at < stream.size(); at += piece)
            for (auto& event : parser.feed(std::string_view(stream).substr(at, piece)))
                events.push_back(event);
        ASSERT_EQ(events.size(), 4u) << "piece size " << piece;
        EXPECT_EQ(events[0].event, "message_start");
        EXPECT_EQ(events[0].data, "{\"a\":1}");
        // The comment-only block still yields an event, with empty data.
        EXPECT_EQ(events[1].data, "");
        EXPECT_EQ(events[2].data, "line one\nline two") << "piece size " << piece;
        // `raw` keeps the lines with CRLF turned into LF, while `data` joins repeated data lines
        // with "\n".
        EXPECT_EQ(events[2].raw, "data: line one\ndata: line two\n\n");
        EXPECT_EQ(events[3].data, "[DONE]");
    }
}

TEST(SseParser, HoldsAnUnfinishedEventUntilItsBlankLine) {
    SseParser parser;
    EXPECT_TRUE(parser.feed("data: {\"x\":").empty());
    EXPECT_TRUE(parser.feed("1}\n").empty());
    auto events = parser.feed("\n");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].data, "{\"x\":1}");
}
