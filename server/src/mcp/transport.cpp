/*
 * Speaks JSON-RPC to one MCP server and picks the transport on the way. request() goes through
 * streamable_request while the mode is unknown or streamable; a 400, 404 or 405 to a POST while
 * still unknown opens the older GET event stream and switches to legacy for good. Every HTTP
 * exchange is made by make_call, so cancel() reaches it, and posts carry headers() built from the
 * target, session id and protocol version. Answers come either as a JSON body (read_json_answer)
 * or as event-stream pieces (await_answer). Both hand the text to take_messages, which answers
 * server requests and picks out the response whose id matches. Mode, session id and legacy stream
 * state persist across messages until reset().
 */
#include "mcp/transport.hpp"

#include "util/json.hpp"

#include <algorithm>
#include <cctype>

namespace zenlark::mcp {

namespace net = boost::asio;
using json = nlohmann::json;

namespace {
// Enough for the endpoint event and the pings a server may send first.
constexpr size_t max_endpoint_bytes = 64 * 1024;

Failure not_json_rpc() {
    return {502, "The MCP server's reply is not valid JSON-RPC"};
}

// The text names 4 MiB, the value of max_reply_bytes, so the two change together.
Failure too_large() {
    return {502, "The MCP server's reply is larger than 4 MiB"};
}

Failure unreachable(const std::string& why) {
    return {502, "Could not reach the MCP server: " + why};
}

Failure answered(int status) {
    return {502, "The MCP server answered HTTP " + std::to_string(status)};
}

// Only the part before any ';' is compared, lower-cased and with spaces dropped. For example,
// "Text/Event-Stream; charset=utf-8" becomes "text/event-stream" and matches.
bool has_media_type(const std::string& content_type, std::string_view type) {
    std::string lower = content_type.substr(0, content_type.find(';'));
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    lower.erase(std::remove(lower.begin(), lower.end(), ' '), lower.end());
    return lower == type;
}

bool is_success(int status) {
    return status >= 200 && status <= 299;
}

// A JSON-RPC response: an id and exactly one of a result object or an error
// object.
bool is_response(const json& message) {
    if (!message.contains("id") || message.contains("method"))
        return false;
    bool result = message.contains("result") && message["result"].is_object();
    bool error = message.contains("error") && message["error"].is_object() &&
                 message["error"].contains("message");
    // True only when exactly one of the two is present: both, or neither, fails. An error object
    // lacking "message" counts as absent.
    return result != error;
}
} // namespace

Transport::Transport(net::any_io_executor executor, Target target)
    : m_executor(std::move(executor)), m_target(std::move(target)) {}

Transport::~Transport() = default;

// Expired entries are pruned on each new call, so m_calls does not grow with finished calls. A
// call made after cancel() is cancelled at once.
Transport::Call Transport::make_call() {
    auto call = std::make_shared<chat::UpstreamCall>(m_executor, m_target.scope);
    std::erase_if(m_calls, [](const auto& weak) { return weak.expired(); });
    m_calls.push_back(call);
    if (m_cancelled)
        call->cancel();
    return call;
}

void Transport::cancel() {
    m_cancelled = true;
    for (const auto& weak : m_calls)
        if (auto call = weak.lock())
            call->cancel();
}

// m_mode and m_protocol_version are kept, so the next message uses the same transport kind. Only
// the session and the legacy stream state start over.
void Transport::reset() {
    m_session_id.clear();
    m_stream.reset();
    m_stream_parser = {};
    m_message_target.clear();
}

http::Headers Transport::headers() const {
    http::Headers out{{"Content-Type", "application/json"},
                      {"Accept", "application/json, text/event-stream"}};
    if (!m_target.api_key.empty())
        out["Authorization"] = "Bearer " + m_target.api_key;
    // Left out in legacy mode; in the unknown and streamable modes each header goes once it is
    // set.
    if (m_mode != Mode::Legacy && !m_session_id.empty())
        out["Mcp-Session-Id"] = m_session_id;
    if (m_mode != Mode::Legacy && !m_protocol_version.empty())
        out["MCP-Protocol-Version"] = m_protocol_version;
    return out;
}

net::awaitable<Result<Transport::Call>> Transport::post(const json& message) {
    auto call = make_call();
    const std::string& path = m_mode == Mode::Legacy ? m_message_target : m_target.request_target;
    // The replace handler turns invalid UTF-8 in strings into replacement characters instead of
    // making dump throw.
    auto body = message.dump(-1, ' ', false, json::error_handler_t::replace);
    auto failure = co_await call->send(m_target.url, path, headers(), std::move(body));
    if (!failure.empty())
        co_return unreachable(failure);
    co_return call;
}

net::awaitable<Result<json>> Transport::request(const json& message) {
    // Cleared first so that session_expired() speaks only of this message.
    m_session_expired = false;
    if (m_mode == Mode::Legacy)
        co_return co_await legacy_request(message);
    co_return co_await streamable_request(message);
}

net::awaitable<Result<json>> Transport::streamable_request(const json& message) {
    auto posted = co_await post(message);
    if (auto* failure = std::get_if<Failure>(&posted))
        co_return *failure;
    auto call = std::get<Call>(std::move(posted));
    int status = call->status();
    // A server of the older transport has no POST handler at its URL.
    if (m_mode == Mode::Unknown && (status == 400 || status == 404 || status == 405)) {
        // The POST's reply is not read; the endpoint comes from the GET stream instead.
        call->cancel();
        auto opened = co_await open_legacy_stream();
        if (auto* failure = std::get_if<Failure>(&opened))
            co_return *failure;
        // Set only after the stream named an endpoint, so a failed fallback leaves the mode
        // unknown.
        m_mode = Mode::Legacy;
        co_return co_await legacy_request(message);
    }
    // A 404 counts as expiry only when a session id was sent; while the mode was unknown, the
    // check above already took it as the older transport.
    if (status == 404 && !m_session_id.empty()) {
        m_session_expired = true;
        co_return Failure{502, "The MCP server no longer knows this session"};
    }
    if (!is_success(status))
        co_return answered(status);
    // From the first success on, a 400, 404 or 405 no longer triggers the fallback.
    m_mode = Mode::Streamable;
    // A reply without the header keeps the id already held.
    if (auto session = call->header("Mcp-Session-Id"); !session.empty())
        m_session_id = session;
    auto content_type = call->header("Content-Type");
    if (has_media_type(content_type, "text/event-stream")) {
        chat::SseParser parser;
        // A fresh parser per POST, since each answer stream is its own response. finish() is
        // awaited only when an answer came.
        auto answer = co_await await_answer(*call, parser, message["id"]);
        if (std::holds_alternative<json>(answer))
            co_await call->finish();
        co_return answer;
    }
    if (has_media_type(content_type, "application/json"))
        co_return co_await read_json_answer(*call, message["id"]);
    co_return not_json_rpc();
}

net::awaitable<Result<Transport::Call>> Transport::post_legacy(const json& message) {
    if (!m_stream) {
        auto opened = co_await open_legacy_stream();
        if (auto* failure = std::get_if<Failure>(&opened))
            co_return *failure;
    }
    auto posted = co_await post(message);
    if (auto* failure = std::get_if<Failure>(&posted))
        co_return *failure;
    auto call = std::get<Call>(std::move(posted));
    // Unlike the streamable path, any 404 here marks the session expired, with or without a
    // session id.
    if (call->status() == 404) {
        m_session_expired = true;
        co_return Failure{502, "The MCP server no longer knows this session"};
    }
    if (!is_success(call->status()))
        co_return answered(call->status());
    // The acceptance ("Accepted" or nothing); the answer comes on the stream.
    co_await call->read_all(max_endpoint_bytes);
    co_return call;
}

net::awaitable<Result<json>> Transport::legacy_request(const json& message) {
    auto posted = co_await post_legacy(message);
    if (auto* failure = std::get_if<Failure>(&posted))
        co_return *failure;
    // The stream and its parser are shared across requests, so partial events and state carry over
    // from one request to the next.
    co_return co_await await_answer(*m_stream, m_stream_parser, message["id"]);
}

// A notification waits for no answer: only the status is checked and the acceptance body drained,
// up to max_endpoint_bytes.
net::awaitable<Result<bool>> Transport::notify(const json& message) {
    if (m_mode == Mode::Legacy) {
        auto posted = co_await post_legacy(message);
        if (auto* failure = std::get_if<Failure>(&posted))
            co_return *failure;
        co_return true;
    }
    auto posted = co_await post(message);
    if (auto* failure = std::get_if<Failure>(&posted))
        co_return *failure;
    auto call = std::get<Call>(std::move(posted));
    if (call->status() == 404 && !m_session_id.empty()) {
        m_session_expired = true;
        co_return Failure{502, "The MCP server no longer knows this session"};
    }
    if (!is_success(call->status()))
        co_return answered(call->status());
    co_await call->read_all(max_endpoint_bytes);
    co_return true;
}

net::awaitable<Result<json>> Transport::await_answer(chat::UpstreamCall& call,
                                                     chat::SseParser& parser, const json& id) {
    // The budget counts every byte read while waiting, including pings and events for other ids.
    // If those add up past 4 MiB before the answer, the request fails as too large.
    size_t budget = max_reply_bytes;
    for (;;) {
        auto piece = co_await call.read_piece();
        if (!piece)
            co_return unreachable(call.error().empty()
                                      ? "the event stream ended without an answer"
                                      : "the event stream broke off: " + call.error());
        if (piece->size() > budget)
            co_return too_large();
        budget -= piece->size();
        for (const auto& event : parser.feed(*piece)) {
            // An event with no name is a message event, so only named non-message events and empty
            // data are skipped.
            if ((!event.event.empty() && event.event != "message") || event.data.empty())
                continue;
            auto taken = co_await take_messages(event.data, id);
            if (auto* failure = std::get_if<Failure>(&taken))
                co_return *failure;
            if (auto& answer = std::get<std::optional<json>>(taken))
                co_return std::move(*answer);
        }
    }
}

net::awaitable<Result<json>> Transport::read_json_answer(chat::UpstreamCall& call, const json& id) {
    auto body = co_await call.read_all(max_reply_bytes);
    // read_all enforces the bound itself; its error text is what tells an oversize reply from a
    // broken one.
    if (!body)
        co_return call.error() == "reply too large"
            ? too_large()
            : unreachable("the reply broke off: " + call.error());
    auto taken = co_await take_messages(*body, id);
    if (auto* failure = std::get_if<Failure>(&taken))
        co_return *failure;
    if (auto& answer = std::get<std::optional<json>>(taken))
        co_return std::move(*answer);
    // A valid body holding no response with this id, such as only notifications, is still refused.
    co_return not_json_rpc();
}

// Takes one message or a batch array; a lone object is wrapped so both go through the same loop.
// Any non-object element or malformed response rejects the whole text. Server requests (method and
// id) are answered in place, and notifications (method without id) are skipped. Ids compare as
// JSON values, so a reply id "1" does not match request id 1. If several responses match, the last
// one wins.
net::awaitable<Transport::Answer> Transport::take_messages(const std::string& text,
                                                           const json& id) {
    auto parsed = util::parse_json(text);
    auto* value = std::get_if<json>(&parsed);
    if (!value || !(value->is_object() || value->is_array()))
        co_return not_json_rpc();
    auto messages = value->is_array() ? std::move(*value) : json::array({std::move(*value)});
    std::optional<json> answer;
    for (auto& message : messages) {
        if (!message.is_object())
            co_return not_json_rpc();
        if (message.contains("method")) {
            if (message.contains("id"))
                co_await answer_server_request(message);
            continue;
        }
        if (!is_response(message))
            co_return not_json_rpc();
        if (message["id"] == id)
            answer = std::move(message);
    }
    co_return answer;
}

net::awaitable<void> Transport::answer_server_request(const json& request) {
    json reply = {{"jsonrpc", "2.0"}, {"id", request["id"]}};
    if (request["method"] == "ping")
        reply["result"] = json::object();
    else
        reply["error"] = {{"code", -32601}, {"message", "Method not found"}};
    auto posted = co_await post(reply);
    if (auto* call = std::get_if<Call>(&posted))
        co_await (*call)->read_all(max_endpoint_bytes);
}

net::awaitable<Result<bool>> Transport::open_legacy_stream() {
    // Drops any previous stream, session id and endpoint before opening anew.
    reset();
    m_stream = make_call();
    // Only Accept and, if a key is set, Authorization go on the GET: no session or protocol
    // headers.
    http::Headers stream_headers{{"Accept", "text/event-stream"}};
    if (!m_target.api_key.empty())
        stream_headers["Authorization"] = "Bearer " + m_target.api_key;
    auto failure = co_await m_stream->send(m_target.url, m_target.request_target, stream_headers,
                                           {}, chat::UpstreamMethod::Get);
    if (!failure.empty())
        co_return unreachable(failure);
    if (!is_success(m_stream->status()))
        co_return answered(m_stream->status());
    if (!has_media_type(m_stream->header("Content-Type"), "text/event-stream"))
        co_return Failure{502,
                          "The MCP server answers neither Streamable HTTP nor an event stream"};
    // Each piece is checked against the bytes still allowed. For example, with 1 KiB left, a 2 KiB
    // piece fails even if the endpoint event starts it.
    size_t budget = max_endpoint_bytes;
    for (;;) {
        auto piece = co_await m_stream->read_piece();
        if (!piece || piece->size() > budget)
            co_return unreachable("the event stream named no message endpoint");
        budget -= piece->size();
        for (const auto& event : m_stream_parser.feed(*piece)) {
            if (event.event != "endpoint")
                continue;
            auto target = message_target(event.data);
            if (!target)
                co_return Failure{502, "The MCP server named a message endpoint on another origin"};
            m_message_target = std::move(*target);
            co_return true;
        }
    }
}

// The endpoint is a URI reference resolved against the server URL; messages
// may only go to the same origin, so a server cannot send them (with the key)
// elsewhere.
std::optional<std::string> Transport::message_target(const std::string& endpoint) const {
    // An absolute endpoint must match the server's scheme, host and port exactly; its path and
    // query are then used.
    if (endpoint.rfind("http://", 0) == 0 || endpoint.rfind("https://", 0) == 0) {
        auto absolute = target_of(endpoint, {}, m_target.scope);
        auto* target = std::get_if<Target>(&absolute);
        if (!target || target->url.tls != m_target.url.tls ||
            target->url.host != m_target.url.host || target->url.port != m_target.url.port)
            return std::nullopt;
        return target->request_target;
    }
    // A scheme-relative "//host/..." reference could name another host, so it is refused, as is an
    // empty endpoint.
    if (endpoint.empty() || endpoint.rfind("//", 0) == 0)
        return std::nullopt;
    if (endpoint.front() == '/')
        return endpoint;
    // A relative reference resolves against the directory of the server path, minus its query. For
    // example, "/api/sse?x=1" with "messages?sid=7" gives "/api/messages?sid=7".
    auto base = m_target.request_target.substr(0, m_target.request_target.find('?'));
    return base.substr(0, base.rfind('/') + 1) + endpoint;
}

} // namespace zenlark::mcp
