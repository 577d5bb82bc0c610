#include "bridge/channel.hpp"

namespace zenlark {

void Channel::send(nlohmann::json message, Taken taken) {
    std::lock_guard lock(m_mutex);
    if (m_ended)
        return;
    m_sink(m_id, {{"index", m_next_index++}, {"message", std::move(message)}}, std::move(taken));
}

void Channel::end() {
    std::lock_guard lock(m_mutex);
    if (m_ended)
        return;
    m_ended = true;
    m_sink(m_id, {{"index", m_next_index}, {"end", true}}, {});
}

} // namespace zenlark
