/*
 * Turns a Server-Sent Events byte stream into events incrementally. feed first folds CR and CRLF
 * line ends to LF into m_buffer, then cuts off every complete event ended by a blank line. The
 * unfinished tail stays buffered for the next call, and m_after_cr carries a CR seen at the very
 * end of one piece into the next. sse_data builds the single-data-line event format in the other
 * direction.
 */
#include "chat/sse.hpp"

namespace zenlark::chat {

std::vector<SseEvent> SseParser::feed(std::string_view bytes) {
    // CRLF and lone CR end lines too; fold them to LF as they arrive (a CRLF
    // may be cut between two pieces).
    m_buffer.reserve(m_buffer.size() + bytes.size());
    // A CRLF split across calls works because m_after_cr survives between them. The "\r" becomes
    // "\n" in the first piece, and the "\n" that opens the next piece is skipped.
    for (char c : bytes) {
        if (c == '\n' && m_after_cr) {
            m_after_cr = false;
            continue;
        }
        m_after_cr = c == '\r';
        m_buffer.push_back(c == '\r' ? '\n' : c);
    }

    std::vector<SseEvent> events;
    size_t start = 0;
    for (;;) {
        // After folding, a blank line is always "\n\n"; text without one stays in m_buffer until
        // more bytes arrive.
        auto end = m_buffer.find("\n\n", start);
        if (end == std::string::npos)
            break;
        SseEvent event;
        // raw keeps the event's lines plus both newlines, so the event can be forwarded byte for
        // byte.
        event.raw = m_buffer.substr(start, end + 2 - start);
        std::string_view block(m_buffer.data() + start, end - start);
        bool has_data = false;
        while (!block.empty()) {
            auto line_end = block.find('\n');
            auto line = block.substr(0, line_end);
            block = line_end == std::string_view::npos ? std::string_view{}
                                                       : block.substr(line_end + 1);
            auto colon = line.find(':');
            if (colon == 0)
                continue; // a comment
            auto field = line.substr(0, colon);
            // A line with no colon is a field name with an empty value.
            std::string_view value =
                colon == std::string_view::npos ? std::string_view{} : line.substr(colon + 1);
            if (!value.empty() && value.front() == ' ')
                value.remove_prefix(1);
            if (field == "event") {
                event.event = value;
            } else if (field == "data") {
                // Each data line after the first is preceded by "\n", so "data: a" followed by
                // "data: b" gives "a\nb".
                if (has_data)
                    event.data.push_back('\n');
                event.data.append(value);
                has_data = true;
            }
        }
        events.push_back(std::move(event));
        start = end + 2;
    }
    // Only whole events are removed from the buffer; a partial one stays at the front.
    m_buffer.erase(0, start);
    return events;
}

std::string sse_data(std::string_view payload) {
    std::string out;
    // The extra 8 bytes are the 6 of "data: " plus the 2 newlines.
    out.reserve(payload.size() + 8);
    out += "data: ";
    out += payload;
    out += "\n\n";
    return out;
}

} // namespace zenlark::chat
