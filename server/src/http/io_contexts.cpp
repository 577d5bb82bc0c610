/*
 * Owns a fixed set of I/O contexts, each kept alive by a work guard while idle, and deals them out
 * in turn. run gives every context after the first its own thread and runs the first on the
 * caller. When the first returns, stop drops the guards and stops the rest before the threads are
 * joined.
 */
#include "http/io_contexts.hpp"

#include <algorithm>
#include <thread>

namespace zenlark::http {

IoContexts::IoContexts(size_t count) {
    if (count == 0)
        count = std::max(1u, std::thread::hardware_concurrency());
    for (size_t i = 0; i < count; ++i) {
        // The concurrency hint 1 matches the one thread that runs each context.
        m_contexts.push_back(std::make_unique<boost::asio::io_context>(1));
        m_guards.push_back(boost::asio::make_work_guard(*m_contexts.back()));
    }
}

boost::asio::io_context& IoContexts::next() {
    auto& context = *m_contexts[m_next];
    m_next = (m_next + 1) % m_contexts.size();
    return context;
}

void IoContexts::run() {
    std::vector<std::thread> threads;
    for (size_t i = 1; i < m_contexts.size(); ++i)
        threads.emplace_back([context = m_contexts[i].get()] { context->run(); });
    m_contexts.front()->run();
    stop();
    for (auto& thread : threads)
        thread.join();
}

void IoContexts::stop() {
    for (auto& guard : m_guards)
        guard.reset();
    for (auto& context : m_contexts)
        context->stop();
}

} // namespace zenlark::http
