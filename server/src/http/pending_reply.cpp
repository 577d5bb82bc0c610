#include "http/pending_reply.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace zenlark::http {

namespace net = boost::asio;

void PendingReply::fulfil(Response response) {
    settle(std::move(response));
}

void PendingReply::abandon() {
    settle(std::nullopt);
}

void PendingReply::answer_after(std::chrono::steady_clock::duration after, Response fallback) {
    std::lock_guard lock(m_mutex);
    m_patience = after;
    m_fallback = std::move(fallback);
}

void PendingReply::settle(std::optional<Response> response) {
    std::lock_guard lock(m_mutex);
    if (m_settled)
        return;
    m_settled = true;
    m_response = std::move(response);
    // A timer is touched only on its own executor; a never-expiring timer
    // cancelled there is Asio's portable one-shot signal (1.74 has no channel).
    if (m_wake)
        net::post(m_wake->get_executor(), [self = shared_from_this()] {
            if (self->m_wake)
                self->m_wake->cancel();
        });
}

net::awaitable<std::optional<Response>> PendingReply::wait() {
    auto executor = co_await net::this_coro::executor;
    {
        std::lock_guard lock(m_mutex);
        if (m_settled)
            co_return std::move(m_response);
        m_wake = std::make_unique<net::steady_timer>(
            executor, m_patience ? net::steady_timer::clock_type::now() + *m_patience
                                 : net::steady_timer::time_point::max());
    }
    // A cancel posted before this wait starts runs after it: the coroutine
    // holds the executor until it suspends here.
    boost::system::error_code ignored;
    co_await m_wake->async_wait(net::redirect_error(net::use_awaitable, ignored));
    std::lock_guard lock(m_mutex);
    m_wake.reset();
    if (!m_settled) {
        // The timer ran out before anyone fulfilled the reply.
        m_settled = true;
        m_response = std::move(m_fallback);
    }
    co_return std::move(m_response);
}

} // namespace zenlark::http
