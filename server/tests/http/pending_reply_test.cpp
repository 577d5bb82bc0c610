// A pending reply wakes its waiter whichever thread settles it and whether
// that happens before or after the wait begins; the first settlement counts.
#include "http/pending_reply.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace zenlark;

namespace {

// Each case settles the reply on the test thread before the wait, then from a second thread after
// the wait has begun, and compares the status the waiter received with the expected one; an
// expected nullopt means the wait yielded no response, as after abandon().
TEST(PendingReply, TheFirstSettlementWakesTheWaiter) {
    using Settle = std::function<void(http::PendingReply&)>;
    auto fulfil = [](int status) {
        return [status](http::PendingReply& reply) { reply.fulfil(http::text_error(status, "")); };
    };
    Settle abandon = [](http::PendingReply& reply) { reply.abandon(); };
    Settle nothing = [](http::PendingReply&) {};
    struct Case {
        std::string name;
        Settle before_wait;
        std::vector<Settle> from_another_thread;
        std::optional<int> expected;
    };
    // In "abandoned while waiting" the later fulfil(203) must not replace the abandonment, and in
    // "fulfilled, then abandoned" the 204 must survive the later abandon, so these two cases pin
    // down that a second settlement is ignored.
    std::vector<Case> cases = {
        {"fulfilled before the wait", fulfil(201), {}, 201},
        {"fulfilled while waiting", nothing, {fulfil(202)}, 202},
        {"abandoned while waiting", nothing, {abandon, fulfil(203)}, std::nullopt},
        {"fulfilled, then abandoned", nothing, {fulfil(204), abandon}, 204},
        {"abandoned before the wait", abandon, {fulfil(205)}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto reply = std::make_shared<http::PendingReply>();
        c.before_wait(*reply);
        // A fresh io_context per case means run() returns as soon as this case's single coroutine
        // completes.
        boost::asio::io_context ioc;
        bool woke = false;
        std::optional<http::Response> result;
        boost::asio::co_spawn(
            ioc,
            [&]() -> boost::asio::awaitable<void> {
                result = co_await reply->wait();
                woke = true;
            },
            boost::asio::detached);
        std::thread settler([&] {
            // The pause is meant to let the coroutine reach wait() and suspend first, so the cases
            // that settle from this thread exercise waking a waiter that is already waiting.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            for (const auto& settle : c.from_another_thread)
                settle(*reply);
        });
        ioc.run(); // returns once the waiter has finished
        settler.join();
        EXPECT_TRUE(woke) << c.name;
        EXPECT_EQ(result ? std::optional(result->status) : std::nullopt, c.expected) << c.name;
    }
}

} // namespace
