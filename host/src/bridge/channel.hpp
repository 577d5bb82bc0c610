#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>

namespace zenlark {

// The host's side of a document channel: every message gets the next index from 0,
// and `end` sends a final marker with the index after the last message. The document
// reorders by index, so the sink may deliver from any thread. The sink calls `taken`
// (when set) on the main thread once the document has run its handler on the
// envelope, or at once when the document is gone: senders pace themselves on it.
class Channel {
  public:
    using Taken = std::function<void()>;
    using Sink =
        std::function<void(std::uint64_t channel_id, nlohmann::json envelope, Taken taken)>;

    Channel(std::uint64_t id, Sink sink) : m_id(id), m_sink(std::move(sink)) {}

    std::uint64_t id() const { return m_id; }

    // Thread-safe. Messages after `end` are dropped.
    void send(nlohmann::json message, Taken taken = {});
    void end();

  private:
    std::uint64_t m_id;
    Sink m_sink;
    std::mutex m_mutex;
    std::uint64_t m_next_index{0};
    bool m_ended{false};
};

// A channel travels inside request arguments as this prefix plus its id.
inline constexpr std::string_view channel_marker = "__CHANNEL__:";

} // namespace zenlark
