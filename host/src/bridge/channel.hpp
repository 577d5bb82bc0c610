#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

namespace zenlark {

// The host's side of a document channel: every message gets the next index from 0,
// and `end` sends a final marker with the index after the last message. The document
// reorders by index, so the sink may deliver from any thread. The document reports
// the index up to which its handler has run ("plugin:channel|taken"); senders that
// pace themselves pass `taken`, which then runs on the main thread.
class Channel {
  public:
    using Taken = std::function<void()>;
    using Sink = std::function<void(std::uint64_t channel_id, nlohmann::json envelope)>;

    Channel(std::uint64_t id, Sink sink) : m_id(id), m_sink(std::move(sink)) {}

    std::uint64_t id() const { return m_id; }

    // Thread-safe. Messages after `end` are dropped.
    void send(nlohmann::json message, Taken taken = {});
    void end();
    // Main thread: the document's handler has run on every message up to `index`.
    void taken_through(std::uint64_t index);

  private:
    std::uint64_t m_id;
    Sink m_sink;
    std::mutex m_mutex;
    std::uint64_t m_next_index{0};
    bool m_ended{false};
    std::deque<std::pair<std::uint64_t, Taken>> m_untaken;
};

// The channels the document holds, so its reports reach them. Main thread only.
class ChannelRegistry {
  public:
    void add(const std::string& webview_label, const std::shared_ptr<Channel>& channel);
    std::shared_ptr<Channel> find(const std::string& webview_label, std::uint64_t id) const;

  private:
    std::map<std::pair<std::string, std::uint64_t>, std::weak_ptr<Channel>> m_channels;
};

// A channel travels inside request arguments as this prefix plus its id.
inline constexpr std::string_view channel_marker = "__CHANNEL__:";

} // namespace zenlark
