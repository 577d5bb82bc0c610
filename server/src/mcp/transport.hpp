#pragma once

#include "chat/sse.hpp"
#include "chat/upstream.hpp"
#include "mcp/failure.hpp"
#include "mcp/target.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace zenlark::mcp {

// The most one answer of an MCP server may hold (the JSON reply, or the
// events of a stream read while waiting for the answer). It also bounds the
// length of any one event line.
constexpr size_t max_reply_bytes = 4 * 1024 * 1024;

// Carries JSON-RPC messages to one MCP server over HTTP: Streamable HTTP
// (POST each message; the answer comes as JSON or as an event stream; the
// Mcp-Session-Id the server gives at initialize goes with every later
// message), or, when a server answers the first POST with 400, 404 or 405,
// the older HTTP+SSE transport (a GET event stream names an endpoint to POST
// messages to, and answers arrive on the stream). Messages go one at a time.
// Requests the server sends meanwhile get an answer (ping an empty result,
// anything else "method not found"); its notifications are dropped.
// Lives on one executor; cancel() may be called from it at any time.
class Transport {
  public:
    Transport(boost::asio::any_io_executor executor, Target target);
    ~Transport();

    // Sends a request (it carries an "id") and returns the server's response
    // to it: the JSON-RPC object with "result" or "error".
    boost::asio::awaitable<Result<nlohmann::json>> request(const nlohmann::json& message);
    // Sends a notification; nothing comes back but the acceptance.
    boost::asio::awaitable<Result<bool>> notify(const nlohmann::json& message);

    // Whether the last failure was the server forgetting the session (404 to
    // a message that named it): initialize again, then retry.
    bool session_expired() const { return m_session_expired; }
    // Forgets the session: the next message starts a new one.
    void reset();
    // Sent from initialize on, as the transport requires.
    void set_protocol_version(std::string version) { m_protocol_version = std::move(version); }
    // Closes every connection in use; the message under way fails.
    void cancel();

  private:
    enum class Mode { Unknown, Streamable, Legacy };

    using Call = std::shared_ptr<chat::UpstreamCall>;
    // What a message the server sent means for the request waiting on it.
    using Answer = Result<std::optional<nlohmann::json>>;

    Call make_call();
    http::Headers headers() const;
    boost::asio::awaitable<Result<Call>> post(const nlohmann::json& message);
    boost::asio::awaitable<Result<nlohmann::json>>
    streamable_request(const nlohmann::json& message);
    boost::asio::awaitable<Result<nlohmann::json>> legacy_request(const nlohmann::json& message);
    boost::asio::awaitable<Result<Call>> post_legacy(const nlohmann::json& message);
    boost::asio::awaitable<Result<nlohmann::json>>
    await_answer(chat::UpstreamCall& call, chat::SseParser& parser, const nlohmann::json& id);
    boost::asio::awaitable<Result<nlohmann::json>> read_json_answer(chat::UpstreamCall& call,
                                                                    const nlohmann::json& id);
    boost::asio::awaitable<Answer> take_messages(const std::string& text, const nlohmann::json& id);
    boost::asio::awaitable<Result<bool>> open_legacy_stream();
    std::optional<std::string> message_target(const std::string& endpoint) const;
    boost::asio::awaitable<void> answer_server_request(const nlohmann::json& request);

    boost::asio::any_io_executor m_executor;
    Target m_target;
    Mode m_mode = Mode::Unknown;
    std::string m_session_id;
    std::string m_protocol_version;
    bool m_session_expired = false;
    // Legacy transport: the open event stream and where messages go.
    std::shared_ptr<chat::UpstreamCall> m_stream;
    chat::SseParser m_stream_parser;
    std::string m_message_target;
    // Every call made, so that cancel() reaches the ones still open.
    std::vector<std::weak_ptr<chat::UpstreamCall>> m_calls;
    bool m_cancelled = false;
};

} // namespace zenlark::mcp
