#pragma once

#include "config.hpp"
#include "http/sink.hpp"
#include "store/store.hpp"

#include <boost/asio/any_io_executor.hpp>

namespace zenlark::chat {

struct RelayEnvironment {
    store::Store& store;
    const Settings& settings;
    boost::asio::any_io_executor blocking; // where store calls run
};

// Answers POST /v1/chat/completions: authenticates, routes the model to its
// provider, and relays the completion (JSON or Server-Sent Events) to the
// sink, recording usage for the caller's tenant. Runs on the session's
// executor; a client that disconnects cancels the upstream request.
boost::asio::awaitable<void> relay(const http::Request& request, http::ResponseSink& sink,
                                   RelayEnvironment environment);

} // namespace zenlark::chat
