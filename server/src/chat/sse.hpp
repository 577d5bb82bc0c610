#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zenlark::chat {

struct SseEvent {
    std::string event; // the "event:" field, empty when absent
    std::string data;  // "data:" lines joined with "\n"
    std::string raw;   // the event's text, blank line included (line ends as "\n")
};

// Splits a Server-Sent Events byte stream into events, however the bytes are
// cut into pieces (an event may span pieces; a piece may hold many events).
class SseParser {
  public:
    std::vector<SseEvent> feed(std::string_view bytes);

  private:
    std::string m_buffer;
    bool m_after_cr = false;
};

std::string sse_data(std::string_view payload); // "data: <payload>\n\n"

} // namespace zenlark::chat
