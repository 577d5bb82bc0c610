/*
 * Runs one request to a provider to its end on the calling thread. post_and_wait makes its own
 * io_context and starts two things on it: the exchange, run as a coroutine, and a timer. It then
 * runs the context until both have finished. Whichever ends first stops the other: the timer
 * cancels the call, or the finished exchange cancels the timer.
 */
#include "chat/upstream_post.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace zenlark::chat {

namespace net = boost::asio;

namespace {
// The path is a named local: GCC 12 destroys a temporary made by a
// conditional inside a co_await expression twice.
net::awaitable<void> exchange(UpstreamCall& call, const UpstreamUrl& url,
                              const http::Headers& headers, std::string body, size_t reply_limit,
                              PostReply& out) {
    const std::string path = url.path.empty() ? "/" : url.path;
    out.failure = co_await call.send(url, path, headers, std::move(body));
    if (!out.failure.empty())
        co_return;
    // The status is kept even if reading the body then fails, so a caller may see both a status
    // and a failure.
    out.status = call.status();
    auto read = co_await call.read_all(reply_limit);
    // A nullopt with no error text from the call is reported as a cut-off reply, so the failure
    // text is never empty.
    if (!read)
        out.failure = call.error().empty() ? "the reply was cut off" : call.error();
    else
        out.body = std::move(*read);
}
} // namespace

PostReply post_and_wait(const UpstreamUrl& url, const http::Headers& headers, std::string body,
                        std::chrono::seconds timeout, size_t reply_limit) {
    net::io_context ioc;
    UpstreamCall call(ioc.get_executor());
    PostReply reply;
    net::steady_timer timer(ioc, timeout);
    timer.async_wait([&](boost::system::error_code ec) {
        if (!ec) {
            reply.timed_out = true;
            call.cancel();
        }
    });
    net::co_spawn(
        ioc,
        [&]() -> net::awaitable<void> {
            co_await exchange(call, url, headers, std::move(body), reply_limit, reply);
            // Without this the pending wait would keep run() blocked until the full timeout
            // passed, even after the reply had come.
            timer.cancel();
        },
        net::detached);
    ioc.run();
    return reply;
}

} // namespace zenlark::chat
