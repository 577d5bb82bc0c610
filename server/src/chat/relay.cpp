#include "chat/relay.hpp"

namespace zenlark::chat {

boost::asio::awaitable<void> relay(const http::Request&, http::ResponseSink& sink,
                                   RelayEnvironment) {
    co_await sink.send(http::text_error(503, "Chat completions are not available yet"));
}

} // namespace zenlark::chat
