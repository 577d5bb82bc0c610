#pragma once

#include "http/message.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

namespace zenlark::http {

// A reply that some other thread supplies later (a run finishing on a run
// worker). The session coroutine awaits it without holding any thread.
// Thread-safe; one waiter.
class PendingReply : public std::enable_shared_from_this<PendingReply> {
  public:
    // Any thread. The first of fulfil and abandon counts; later calls do nothing.
    void fulfil(Response response);
    // The waiter stops waiting (its client went away); the work goes on.
    void abandon();
    // Call before wait: a waiter that has heard nothing `after` it started
    // gets `fallback` instead, and later fulfil calls do nothing.
    void answer_after(std::chrono::steady_clock::duration after, Response fallback);

    // Completes on the awaiting coroutine's executor with the reply, or with
    // nothing when abandoned. That executor must run one handler at a time (a
    // strand, or a context run by one thread) and outlive every fulfil call.
    boost::asio::awaitable<std::optional<Response>> wait();

  private:
    void settle(std::optional<Response> response);

    std::mutex m_mutex;
    bool m_settled = false;
    std::optional<Response> m_response;
    std::optional<std::chrono::steady_clock::duration> m_patience;
    Response m_fallback;
    std::unique_ptr<boost::asio::steady_timer> m_wake; // exists while a waiter sleeps
};

} // namespace zenlark::http
