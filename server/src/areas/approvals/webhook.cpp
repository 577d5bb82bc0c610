/*
 * Delivers an approval's JSON to a channel's webhook and reports the outcome as text. The url must
 * parse as http(s), and the signing secret is looked up in the settings by the channel's id. The
 * body is sent with a signature header. Failures come back as readable messages: a bad url, no
 * secret, a timeout, a connection failure or a non-2xx status; success is nullopt.
 */
#include "areas/approvals/webhook.hpp"

#include "chat/upstream_post.hpp"
#include "util/crypto.hpp"

namespace zenlark::areas::approvals {

namespace {
constexpr auto timeout = std::chrono::seconds(10);
// The most reply bytes post_and_wait is asked to read; only an excerpt is ever shown.
constexpr size_t reply_limit = 64 * 1024;
constexpr size_t error_excerpt = 200;

std::string text_member(const nlohmann::json& object, const char* name) {
    auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string{};
}
} // namespace

std::optional<std::string> post_webhook(const Settings& settings, const nlohmann::json& channel,
                                        const std::string& body) {
    auto address = text_member(channel, "url");
    auto url = chat::parse_upstream_url(address);
    if (!url)
        return "The channel has no valid http(s) url";
    auto id = text_member(channel, "id");
    // The secret comes from the settings, not from the stored channel, so channel JSON alone
    // cannot set it.
    auto secret = channel_secret(settings, id);
    if (!secret)
        return "No signing secret is configured for channel \"" + id + "\"";
    http::Headers headers{{"Content-Type", "application/json"},
                          {signature_header, "sha256=" + util::hmac_sha256_hex(*secret, body)}};
    auto reply = chat::post_and_wait(*url, headers, body, timeout, reply_limit);
    if (reply.timed_out)
        return "No answer within " + std::to_string(timeout.count()) + " s";
    if (!reply.failure.empty())
        return "Could not reach " + url->host + ": " + reply.failure;
    if (reply.status < 200 || reply.status > 299) {
        // Only the first 200 bytes of the reply go into the message, and an empty reply adds no
        // colon.
        auto excerpt = reply.body.substr(0, error_excerpt);
        return "The webhook answered " + std::to_string(reply.status) +
               (excerpt.empty() ? "" : ": " + excerpt);
    }
    return std::nullopt;
}

} // namespace zenlark::areas::approvals
