#include "chat/upstream_pool.hpp"

#include <boost/beast/core/stream_traits.hpp>
#include <cerrno>
#include <sys/socket.h>

namespace zenlark::chat {

namespace beast = boost::beast;

namespace {
constexpr size_t per_origin_limit = 32;
constexpr size_t total_limit = 256;
// Below the keep-alive time-outs providers commonly use, so that most
// connections handed out are still open at the other end.
constexpr auto idle_expiry = std::chrono::seconds(15);

// An idle keep-alive connection has nothing to read: a readable one was
// closed by the provider (or carries bytes nobody asked for) and must go.
bool still_open(UpstreamConnection& connection) {
    auto& socket = connection.lowest().socket();
    if (!socket.is_open())
        return false;
    char byte;
    auto got = ::recv(socket.native_handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}
} // namespace

beast::tcp_stream& UpstreamConnection::lowest() {
    return plain ? *plain : beast::get_lowest_layer(*secure);
}

UpstreamPool::UpstreamPool(boost::asio::execution_context& context)
    : boost::asio::execution_context::service(context) {}

UpstreamPool& UpstreamPool::of(const boost::asio::any_io_executor& executor) {
    return boost::asio::use_service<UpstreamPool>(
        boost::asio::query(executor, boost::asio::execution::context));
}

void UpstreamPool::shutdown() {
    std::lock_guard lock(m_mutex);
    m_idle.clear();
    m_count = 0;
}

std::optional<UpstreamConnection> UpstreamPool::take(const std::string& origin) {
    std::lock_guard lock(m_mutex);
    auto found = m_idle.find(origin);
    if (found == m_idle.end())
        return std::nullopt;
    auto& idle = found->second;
    auto expired_before = std::chrono::steady_clock::now() - idle_expiry;
    std::optional<UpstreamConnection> taken;
    // Newest first: the oldest are the likeliest to have been closed, and
    // left alone they expire.
    while (!taken && !idle.empty()) {
        auto entry = std::move(idle.back());
        idle.pop_back();
        --m_count;
        if (entry.since >= expired_before && still_open(entry.connection))
            taken = std::move(entry.connection);
    }
    while (!idle.empty() && idle.front().since < expired_before) {
        idle.pop_front();
        --m_count;
    }
    if (idle.empty())
        m_idle.erase(found);
    return taken;
}

void UpstreamPool::put(const std::string& origin, UpstreamConnection connection) {
    std::lock_guard lock(m_mutex);
    auto& idle = m_idle[origin];
    if (idle.size() >= per_origin_limit) {
        idle.pop_front();
        --m_count;
    }
    idle.push_back({std::move(connection), std::chrono::steady_clock::now()});
    ++m_count;
    if (m_count > total_limit)
        drop_oldest();
}

void UpstreamPool::drop_oldest() {
    auto oldest = m_idle.end();
    for (auto it = m_idle.begin(); it != m_idle.end(); ++it)
        if (oldest == m_idle.end() || it->second.front().since < oldest->second.front().since)
            oldest = it;
    oldest->second.pop_front();
    --m_count;
    if (oldest->second.empty())
        m_idle.erase(oldest);
}

} // namespace zenlark::chat
