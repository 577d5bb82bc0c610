/*
 * Relays one chat-completion request from a client to the routed provider and back. admit runs
 * first on env.blocking and gathers authentication, body parsing, a budget reservation, the tenant
 * policy and prompt screening, in that order, into one Admission. relay then sends the upstream
 * request and takes one of four paths: unreachable provider, non-2xx answer, complete reply
 * (translated from Anthropic if needed, then screened), or stream. On the stream path, events pass
 * through OpenAiStreamFilter or AnthropicStreamTranslator and then StreamScreen before coalesced
 * writes. Paths that reach the upstream call end by settling the budget hold with a usage event
 * and any reply audit.
 */
#include "chat/relay.hpp"

#include "areas/usage/budget.hpp"
#include "areas/usage/table.hpp"
#include "auth/authenticate.hpp"
#include "chat/anthropic.hpp"
#include "chat/dlp.hpp"
#include "chat/dlp_stream.hpp"
#include "chat/request.hpp"
#include "chat/sse.hpp"
#include "chat/upstream.hpp"
#include "chat/usage.hpp"
#include "governance/audit.hpp"
#include "governance/tenant_policy.hpp"
#include "util/crypto.hpp"
#include "util/json.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <iostream>

namespace zenlark::chat {

namespace net = boost::asio;
using json = nlohmann::json;

namespace {

// Error bodies are read up to 64 KiB, though only 500 bytes are quoted; a complete reply may be up
// to 64 MiB.
constexpr size_t error_body_limit = 64 * 1024;
constexpr size_t reply_body_limit = 64 * 1024 * 1024;
// The most of a streamed reply held for one write to the client.
constexpr size_t coalesce_limit = 64 * 1024;

// Carries admit's results to relay, and a set refusal is sent as is and ends the request. chat
// starts as an empty Response, so it holds a ChatRequest only once parsing succeeds. request_id is
// fresh for each request and ties its audit records together.
struct Admission {
    std::optional<auth::Principal> principal;
    std::optional<areas::usage::BudgetHold> budget;
    std::variant<ChatRequest, http::Response> chat = http::Response{};
    std::optional<http::Response> refusal;
    std::string request_id = util::uuid_v4();
    governance::Policy policy;
};

governance::Enforcement enforcement(const Admission& admission, const char* direction,
                                    governance::Findings findings) {
    // This dereferences principal, so it is only called after authentication has succeeded.
    return {admission.principal->tenant_id,
            admission.principal->user_id,
            admission.request_id,
            "chat",
            direction,
            admission.policy.action,
            std::move(findings)};
}

// The prompt goes to the provider only as the tenant's data-loss policy lets
// it: redacted in place, or refused with 422 (audited either way).
void screen_prompt(Admission& admission, store::Store& store) {
    // std::get throws unless chat holds a ChatRequest, and admit calls this only after checking
    // that.
    auto& chat = std::get<ChatRequest>(admission.chat);
    if (!chat.body.contains("messages"))
        return;
    auto findings = screen_messages(chat.body["messages"], admission.policy);
    if (!findings.any())
        return;
    // A block sets the refusal but still falls through so the findings are audited; any redaction
    // has already changed chat.body.
    if (findings.blocked_by)
        admission.refusal = http::text_error(422, blocked_prompt(*findings.blocked_by));
    store.write([&](store::Database& db) {
        governance::record_enforcement(db, enforcement(admission, "prompt", std::move(findings)));
    });
}

// 401 before 402 before a 400 for the body, before a 422 for the prompt's
// data, as clients have always seen them.
Admission admit(const http::Request& request, store::Store& store, const Settings& settings) {
    Admission admission;
    auto result = auth::authenticate(request, store);
    if (auto* refusal = std::get_if<http::Response>(&result)) {
        admission.refusal = *refusal;
        return admission;
    }
    admission.principal = std::get<auth::Principal>(result);
    // A bad body is parsed here but reported only after the budget check, which keeps the status
    // order described above.
    admission.chat = parse_chat_request(request.body);
    // An unparsed body leaves the estimate at 0, yet reserve_budget still runs and may answer 402.
    // A parsed body reserves for its model, its size and its completion allowance.
    double estimate = 0;
    if (const auto* chat = std::get_if<ChatRequest>(&admission.chat))
        estimate = reserve_estimate(
            settings, chat->model, request.body.size(),
            allowed_completion_tokens(chat->body,
                                      static_cast<int64_t>(settings.reserve_completion_tokens)));
    auto reserved = areas::usage::reserve_budget(store, admission.principal->tenant_id, estimate);
    if (auto* refusal = std::get_if<areas::usage::BudgetRefusal>(&reserved)) {
        admission.refusal = http::text_error(402, refusal->message);
        return admission;
    }
    // The hold is kept even when the 400 below follows.
    admission.budget.emplace(std::move(std::get<areas::usage::BudgetHold>(reserved)));
    if (auto* failure = std::get_if<http::Response>(&admission.chat)) {
        admission.refusal = *failure;
        return admission;
    }
    // The policy is read only for a request that will go on to a provider.
    admission.policy = store.read([&](store::Database& db) {
        return governance::tenant_policy(db, admission.principal->tenant_id);
    });
    screen_prompt(admission, store);
    return admission;
}

// Provider statuses the client can act on keep their meaning; the rest (the
// provider refusing our key, its own faults) are a bad gateway to the client.
int client_status(int upstream_status) {
    // For example, 401 (our key refused) becomes 502, while 429 keeps its meaning.
    switch (upstream_status) {
    case 400:
    case 404:
    case 413:
    case 422:
    case 429:
        return upstream_status;
    default:
        return 502;
    }
}

// Text and tool-argument characters of a delta or message, for estimates.
// Content other than text (a list of parts, from some providers) is left to
// the client to read.
size_t generated_characters(const json& holder, ShapeReader& shape, const std::string& where) {
    // Counts the content text plus each tool call's function name and arguments; shape records a
    // fault for members of the wrong type. For example, content "Hi" and a call f with arguments
    // "{}" count 2 + 1 + 2 = 5.
    size_t count = 0;
    if (holder.contains("content") && holder["content"].is_string())
        count += holder["content"].get_ref<const std::string&>().size();
    const auto& calls = shape.list(holder, "tool_calls", where);
    for (size_t i = 0; i < calls.size(); ++i) {
        auto at = element(where + ".tool_calls", i);
        if (!shape.is_object(calls[i], at))
            continue;
        const auto& function = shape.object(calls[i], "function", at);
        count += shape.text(function, "arguments", at + ".function").size() +
                 shape.text(function, "name", at + ".function").size();
    }
    return count;
}

// The generated characters of every choice's `member` ("message" or "delta").
size_t choice_characters(const json& reply, const char* member, ShapeReader& shape) {
    size_t count = 0;
    const auto& choices = shape.list(reply, "choices", "reply");
    for (size_t i = 0; i < choices.size(); ++i) {
        auto at = element("choices", i);
        // Choices that are not objects add nothing.
        if (shape.is_object(choices[i], at))
            count += generated_characters(shape.object(choices[i], member, at), shape,
                                          at + "." + member);
    }
    return count;
}

// Reads an OpenAI-compatible event stream and decides what the client sees.
class OpenAiStreamFilter {
  public:
    // Passes OpenAI-format events through unchanged while counting generated characters and
    // reading usage. It drops only usage-only chunks the client did not ask for, and everything
    // after a fault.
    explicit OpenAiStreamFilter(bool client_wants_usage)
        : m_client_wants_usage(client_wants_usage) {}

    // The text to pass on for one event; empty once the stream has a fault.
    std::string pass(const SseEvent& event) {
        if (event.data == "[DONE]") {
            m_done = true;
            return event.raw;
        }
        // Events that are not JSON objects pass through uncounted.
        auto parsed = util::parse_json(event.data);
        const auto* chunk = std::get_if<json>(&parsed);
        if (!chunk || !chunk->is_object())
            return event.raw;
        // A usage-only chunk carries usage and an empty choices list.
        bool usage_only = read_openai_usage(*chunk, m_usage, m_shape) &&
                          chunk->contains("choices") && (*chunk)["choices"].is_array() &&
                          (*chunk)["choices"].empty();
        // Characters are counted before the drop decision, so suppressed chunks still count.
        m_characters += choice_characters(*chunk, "delta", m_shape);
        if (m_shape.fault() || (usage_only && !m_client_wants_usage))
            return {};
        return event.raw;
    }

    bool done() const { return m_done; }
    const std::optional<std::string>& fault() const { return m_shape.fault(); }
    // Without reported usage, the completion tokens are estimated from the counted characters.
    Usage usage() const {
        Usage usage = m_usage;
        if (!usage.reported)
            usage.completion_tokens = estimate_tokens(m_characters);
        return usage;
    }

  private:
    bool m_client_wants_usage;
    bool m_done = false;
    Usage m_usage;
    ShapeReader m_shape;
    size_t m_characters = 0;
};

// The client's reply for a complete (not streamed) provider answer, with the
// usage it reports or an estimate; a 502 when its shape is not as expected.
http::Response read_completion(const std::optional<std::string>& body, bool anthropic,
                               const std::string& model, Usage& usage) {
    // An absent or unparsable body leaves reply null, which fails the object check below and ends
    // in 502.
    json reply;
    if (body)
        if (auto parsed = util::parse_json(*body); auto* value = std::get_if<json>(&parsed))
            reply = std::move(*value);
    ShapeReader shape;
    shape.is_object(reply, "reply");
    http::Response response;
    response.content_type = "application/json";
    if (anthropic && !shape.fault()) {
        auto completion = to_chat_completion(reply, model, shape);
        response.body = completion.dump(-1, ' ', false, json::error_handler_t::replace);
        // Re-parsing the translated text lets the usage reading and character counting below work
        // on the OpenAI shape.
        reply = json::parse(response.body);
    } else if (body) {
        response.body = *body;
    }
    // With no usage in the reply, completion tokens are estimated from the characters of each
    // choice's message.
    if (!read_openai_usage(reply, usage, shape))
        usage.completion_tokens = estimate_tokens(choice_characters(reply, "message", shape));
    // This is checked last so that faults from translation and usage reading also become 502; only
    // the log names the fault.
    if (shape.fault()) {
        std::cerr << "chat: unreadable reply for model " << model << ": " << *shape.fault()
                  << std::endl;
        return http::text_error(502, unreadable_reply(model));
    }
    return response;
}

// A complete reply passes as the policy lets it: redacted, or replaced by a
// 422 that names the rule.
void screen_reply(http::Response& response, const governance::Policy& policy,
                  governance::Findings& findings) {
    auto redacted = screen_completion(response.body, policy, findings);
    // A block wins over any redaction.
    if (findings.blocked_by)
        response = http::text_error(422, blocked_reply(*findings.blocked_by));
    else if (redacted)
        response.body = std::move(*redacted);
}

} // namespace

net::awaitable<void> relay(const http::Request& request, http::ResponseSink& sink,
                           RelayEnvironment env) {
    auto started = std::chrono::steady_clock::now();
    // admit touches the store, so it runs on env.blocking and relay resumes with its result.
    auto admission = co_await net::co_spawn(
        env.blocking,
        [&]() -> net::awaitable<Admission> { co_return admit(request, env.store, env.settings); },
        net::use_awaitable);
    if (admission.refusal) {
        co_await sink.send(*admission.refusal);
        co_return;
    }
    // No refusal means admission.chat holds a parsed request.
    const auto& chat = std::get<ChatRequest>(admission.chat);
    auto route = resolve_route(env.settings, chat.model);
    if (!route) {
        auto reply = no_route(chat.model);
        co_await sink.send(std::move(reply));
        co_return;
    }
    const auto& provider = *route->provider;
    bool anthropic = provider.kind == ProviderKind::Anthropic;
    auto built = build_upstream_request(chat, *route);
    if (auto* refusal = std::get_if<http::Response>(&built)) {
        co_await sink.send(std::move(*refusal));
        co_return;
    }
    auto& upstream_request = std::get<UpstreamRequest>(built);
    auto url = parse_upstream_url(upstream_request.url);
    if (!url) {
        auto reply =
            http::text_error(502, "The provider \"" + provider.name + "\" has an invalid base URL");
        co_await sink.send(std::move(reply));
        co_return;
    }
    // Prompt size, for when the provider reports no usage.
    size_t prompt_characters = request.body.size();

    governance::Findings reply_findings;
    areas::usage::UsageEvent event;
    event.tenant_id = admission.principal->tenant_id;
    event.user_id = admission.principal->user_id;
    event.model = chat.model;
    event.provider = provider.name;
    Usage usage;

    UpstreamCall call(co_await net::this_coro::executor);
    // A client that disconnects cancels the upstream call while relay is waiting on it.
    http::DisconnectWatch watch(sink, [&call] { call.cancel(); });
    auto failure = co_await call.send(*url, url->path, upstream_request.headers,
                                      std::move(upstream_request.body));
    // Replies are built into named values before co_await: GCC 12 destroys
    // some temporaries of a co_await full-expression twice.
    if (!failure.empty()) {
        event.status = 502;
        auto reply = http::text_error(502, "Could not reach the provider for model \"" +
                                               chat.model + "\": " + failure);
        co_await sink.send(std::move(reply));
    } else if (call.status() < 200 || call.status() > 299) {
        auto body = co_await call.read_all(error_body_limit);
        std::string text = body ? *body : std::string{};
        // For example, a 2,000-byte error body is quoted as its first 500 bytes plus "…".
        if (text.size() > 500)
            text = text.substr(0, 500) + "…";
        if (!text.empty())
            text = ": " + text;
        // The status follows client_status, while the message quotes the provider's own status.
        event.status = client_status(call.status());
        auto reply = http::text_error(event.status, "The provider for model \"" + chat.model +
                                                        "\" answered " +
                                                        std::to_string(call.status()) + text);
        co_await sink.send(std::move(reply));
    } else if (!chat.stream) {
        auto body = co_await call.read_all(reply_body_limit);
        auto response = read_completion(body, anthropic, chat.model, usage);
        // Only a 200 is screened; a 502 from read_completion goes out as it is.
        if (response.status == 200)
            screen_reply(response, admission.policy, reply_findings);
        event.status = response.status;
        co_await sink.send(std::move(response));
    } else {
        event.status = 200;
        // A false start means the client is gone, which is recorded below as 499.
        if (co_await sink.start_stream(200, "text/event-stream")) {
            SseParser parser;
            OpenAiStreamFilter filter(chat.include_usage);
            AnthropicStreamTranslator translator(chat.model, chat.include_usage);
            StreamScreen screen(admission.policy);
            bool finished = false;
            const std::optional<std::string>* fault = nullptr;
            std::string out;
            bool more = true;
            // Runs until the provider stops, the stream ends or faults, or a rule blocks. Each
            // turn reads one piece and parses whole events from it.
            while (more && !finished && !fault && !screen.blocked_by()) {
                auto piece = co_await call.read_piece();
                more = piece.has_value();
                for (const auto& sse : parser.feed(more ? *piece : std::string_view{})) {
                    // Each provider event becomes OpenAI chunk text (translated or filtered) and
                    // then goes through the data-loss screen, which parses the chunks again before
                    // they join out.
                    out += screen.pass(anthropic ? translator.translate(sse) : filter.pass(sse));
                    finished = anthropic ? translator.finished() : filter.done();
                    const auto& found = anthropic ? translator.fault() : filter.fault();
                    // fault points into the translator or filter, both of which outlive the loop.
                    fault = found ? &found : nullptr;
                    if (finished || fault || screen.blocked_by())
                        break;
                }
                // What the provider has already sent goes out in the same
                // write; a piece with nothing behind it goes at once.
                if (more && !finished && !fault && !screen.blocked_by() &&
                    out.size() < coalesce_limit && call.input_ready())
                    continue;
                // A failed write ends the loop, and client_gone below then decides the status.
                if (!out.empty() && !co_await sink.write_chunk(out))
                    break;
                out.clear();
            }
            // Findings are taken however the loop ended, so partial streams are audited too.
            reply_findings = screen.findings();
            if (sink.client_gone()) {
                call.cancel();
                event.status = 499;
            } else if (const auto* rule = screen.blocked_by()) {
                // The headers already said 200, so a block is reported as an SSE error object
                // whose code is the rule id. The provider call is then cancelled and 422 is
                // recorded.
                json error = {{"error",
                               {{"message", blocked_reply(*rule)},
                                {"type", "data_loss_blocked"},
                                {"code", rule->id}}}};
                auto notice = sse_data(error.dump());
                co_await sink.write_chunk(notice);
                call.cancel();
                event.status = 422;
            } else if (fault || !finished) {
                // Say what went wrong rather than end as if complete.
                if (fault)
                    std::cerr << "chat: unreadable stream for model " << chat.model << ": "
                              << **fault << std::endl;
                else
                    std::cerr << "chat: stream from provider " << provider.name
                              << " ended early: " << call.error() << std::endl;
                // Sent as an SSE error object and recorded as 502.
                json error = {{"error",
                               {{"message", fault ? unreadable_reply(chat.model)
                                                  : "The model provider ended the stream early"},
                                {"type", "upstream_error"}}}};
                auto notice = sse_data(error.dump());
                co_await sink.write_chunk(notice);
                call.cancel();
                event.status = 502;
            }
            co_await sink.finish_stream();
            // Only a clean, complete stream waits for the call to finish; every other path has
            // already cancelled it.
            if (finished && !fault)
                co_await call.finish();
            // Usage comes from whichever component read the stream.
            usage = anthropic ? translator.usage() : filter.usage();
        } else {
            call.cancel();
            event.status = 499;
        }
    }

    // This also covers a client that left while a complete reply was being sent.
    if (sink.client_gone())
        event.status = 499;
    // The prompt estimate from the raw body size applies only to a 200 with neither reported usage
    // nor prompt tokens.
    if (!usage.reported && usage.prompt_tokens == 0 && event.status == 200)
        usage.prompt_tokens = estimate_tokens(prompt_characters);
    event.tokens_prompt = usage.prompt_tokens;
    event.tokens_completion = usage.completion_tokens;
    event.estimated_cost =
        estimate_cost(env.settings, chat.model, usage.prompt_tokens, usage.completion_tokens);
    event.duration_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - started)
                            .count();
    // Committed in the background with other requests' usage; the budget
    // hold goes as it commits.
    std::optional<governance::Enforcement> reply_enforcement;
    if (reply_findings.any())
        reply_enforcement = enforcement(admission, "reply", std::move(reply_findings));
    // budget is set here, because every refusal after the reservation returned early. The lambda
    // owns copies of the event and the audit record for when the commit runs.
    admission.budget->settle_later(
        env.store, [event, reply_enforcement = std::move(reply_enforcement)](store::Database& db) {
            areas::usage::record_usage(db, event);
            if (reply_enforcement)
                governance::record_enforcement(db, *reply_enforcement);
        });
}

} // namespace zenlark::chat
