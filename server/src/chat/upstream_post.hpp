#pragma once

#include "chat/upstream.hpp"

#include <chrono>
#include <string>

namespace zenlark::chat {

struct PostReply {
    std::string failure; // empty when a reply came
    bool timed_out = false;
    int status = 0;
    std::string body;
};

// One POST, waited for on the calling thread (a run worker or a request
// worker, never an I/O thread), given up after `timeout`.
PostReply post_and_wait(const UpstreamUrl& url, const http::Headers& headers, std::string body,
                        std::chrono::seconds timeout, size_t reply_limit);

} // namespace zenlark::chat
