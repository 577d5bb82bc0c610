/*
 * Numbers a channel's messages and hands them to its sink while holding one mutex, so indices
 * reach the sink in order. A message may carry a Taken callback, which is kept until taken_through
 * reports that index handled. end sends a final marker and makes later sends no-ops.
 * ChannelRegistry holds channels weakly, keyed by webview label and id.
 */
#include "bridge/channel.hpp"

#include <vector>

namespace zenlark {

void Channel::send(nlohmann::json message, Taken taken) {
    std::lock_guard lock(m_mutex);
    if (m_ended)
        return;
    if (taken)
        m_untaken.emplace_back(m_next_index, std::move(taken));
    // Each sent message takes the next index, and sends after end are dropped without using one.
    m_sink(m_id, {{"index", m_next_index++}, {"message", std::move(message)}});
}

void Channel::end() {
    std::lock_guard lock(m_mutex);
    if (m_ended)
        return;
    m_ended = true;
    // The end marker carries the next unused index without advancing it.
    m_sink(m_id, {{"index", m_next_index}, {"end", true}});
}

void Channel::taken_through(std::uint64_t index) {
    std::vector<Taken> due;
    {
        std::lock_guard lock(m_mutex);
        // Indices are stored in increasing order, so popping from the front stops at the first one
        // past index. With untaken indices 3, 5 and 8, taken_through(5) runs the callbacks for 3
        // and 5.
        while (!m_untaken.empty() && m_untaken.front().first <= index) {
            due.push_back(std::move(m_untaken.front().second));
            m_untaken.pop_front();
        }
    }
    // Callbacks run after the lock is released, so a callback can call send or end on this channel
    // without waiting on its own mutex.
    for (auto& taken : due)
        taken();
}

void ChannelRegistry::add(const std::string& webview_label,
                          const std::shared_ptr<Channel>& channel) {
    // Expired entries are pruned on every add, so channels that are gone do not accumulate.
    std::erase_if(m_channels, [](auto const& entry) { return entry.second.expired(); });
    m_channels[{webview_label, channel->id()}] = channel;
}

std::shared_ptr<Channel> ChannelRegistry::find(const std::string& webview_label,
                                               std::uint64_t id) const {
    auto const entry = m_channels.find({webview_label, id});
    // lock yields null once the channel has been destroyed, so a stale id finds nothing.
    return entry == m_channels.end() ? nullptr : entry->second.lock();
}

} // namespace zenlark
