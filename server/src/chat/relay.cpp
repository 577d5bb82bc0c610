#include "chat/relay.hpp"

#include "areas/tenants/table.hpp"
#include "areas/usage/table.hpp"
#include "auth/authenticate.hpp"
#include "chat/anthropic.hpp"
#include "chat/request.hpp"
#include "chat/sse.hpp"
#include "chat/upstream.hpp"
#include "chat/usage.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <iostream>

namespace zenlark::chat {

namespace net = boost::asio;
using json = nlohmann::json;

namespace {

constexpr size_t error_body_limit = 64 * 1024;
constexpr size_t reply_body_limit = 64 * 1024 * 1024;

struct Admission {
    std::optional<auth::Principal> principal;
    std::optional<http::Response> refusal;
};

Admission admit(const http::Request& request, store::Store& store) {
    auto result = auth::authenticate(request, store);
    if (auto* refusal = std::get_if<http::Response>(&result))
        return {std::nullopt, *refusal};
    auto principal = std::get<auth::Principal>(result);
    auto tenant = store.read([&](store::Database& db) {
        return areas::tenants::tenant_record(db, principal.tenant_id);
    });
    if (tenant && (*tenant)["budget_monthly_usd"].is_number() &&
        (*tenant)["budget_used_usd"].get<double>() >= (*tenant)["budget_monthly_usd"].get<double>())
        return {principal, http::text_error(402, "Budget Exceeded: this tenant has used its "
                                                 "monthly budget")};
    return {principal, std::nullopt};
}

// Provider statuses the client can act on keep their meaning; the rest (the
// provider refusing our key, its own faults) are a bad gateway to the client.
int client_status(int upstream_status) {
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
size_t generated_characters(const json& holder) {
    size_t count = 0;
    if (holder.contains("content") && holder["content"].is_string())
        count += holder["content"].get_ref<const std::string&>().size();
    if (holder.contains("tool_calls") && holder["tool_calls"].is_array())
        for (const auto& call : holder["tool_calls"])
            if (call.contains("function") && call["function"].is_object())
                count += call["function"].value("arguments", "").size() +
                         call["function"].value("name", "").size();
    return count;
}

// Reads an OpenAI-compatible event stream and decides what the client sees.
class OpenAiStreamFilter {
  public:
    explicit OpenAiStreamFilter(bool client_wants_usage)
        : m_client_wants_usage(client_wants_usage) {}

    std::string pass(const SseEvent& event) {
        if (event.data == "[DONE]") {
            m_done = true;
            return event.raw;
        }
        auto chunk = json::parse(event.data, nullptr, false);
        if (chunk.is_discarded() || !chunk.is_object())
            return event.raw;
        bool usage_only = read_openai_usage(chunk, m_usage) && chunk.contains("choices") &&
                          chunk["choices"].is_array() && chunk["choices"].empty();
        if (chunk.contains("choices") && chunk["choices"].is_array())
            for (const auto& choice : chunk["choices"])
                if (choice.contains("delta"))
                    m_characters += generated_characters(choice["delta"]);
        if (usage_only && !m_client_wants_usage)
            return {};
        return event.raw;
    }

    bool done() const { return m_done; }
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
    size_t m_characters = 0;
};

} // namespace

net::awaitable<void> relay(const http::Request& request, http::ResponseSink& sink,
                           RelayEnvironment env) {
    auto started = std::chrono::steady_clock::now();
    auto admission = co_await net::co_spawn(
        env.blocking, [&]() -> net::awaitable<Admission> { co_return admit(request, env.store); },
        net::use_awaitable);
    if (admission.refusal) {
        co_await sink.send(*admission.refusal);
        co_return;
    }
    auto parsed = parse_chat_request(request.body);
    if (auto* failure = std::get_if<http::Response>(&parsed)) {
        co_await sink.send(*failure);
        co_return;
    }
    const auto& chat = std::get<ChatRequest>(parsed);
    auto route = resolve_route(env.settings, chat.model);
    if (!route) {
        auto reply = no_route(chat.model);
        co_await sink.send(std::move(reply));
        co_return;
    }
    const auto& provider = *route->provider;
    bool anthropic = provider.kind == ProviderKind::Anthropic;
    auto upstream_request = build_upstream_request(chat, *route);
    auto url = parse_upstream_url(upstream_request.url);
    if (!url) {
        auto reply =
            http::text_error(502, "The provider \"" + provider.name + "\" has an invalid base URL");
        co_await sink.send(std::move(reply));
        co_return;
    }
    // Prompt size, for when the provider reports no usage.
    size_t prompt_characters = request.body.size();

    areas::usage::UsageEvent event;
    event.tenant_id = admission.principal->tenant_id;
    event.user_id = admission.principal->user_id;
    event.model = chat.model;
    event.provider = provider.name;
    Usage usage;

    UpstreamCall call(co_await net::this_coro::executor);
    sink.on_disconnect([&call] { call.cancel(); });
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
        if (text.size() > 500)
            text = text.substr(0, 500) + "…";
        if (!text.empty())
            text = ": " + text;
        event.status = client_status(call.status());
        auto reply = http::text_error(event.status, "The provider for model \"" + chat.model +
                                                        "\" answered " +
                                                        std::to_string(call.status()) + text);
        co_await sink.send(std::move(reply));
    } else if (!chat.stream) {
        auto body = co_await call.read_all(reply_body_limit);
        json reply = body ? json::parse(*body, nullptr, false) : json();
        if (!body || reply.is_discarded() || !reply.is_object()) {
            event.status = 502;
            auto unreadable = http::text_error(502, "The provider for model \"" + chat.model +
                                                        "\" sent an unreadable reply");
            co_await sink.send(std::move(unreadable));
        } else {
            http::Response response;
            response.content_type = "application/json";
            if (anthropic) {
                auto completion = to_chat_completion(reply, chat.model);
                response.body = completion.dump();
                reply = json::parse(response.body);
            } else {
                response.body = std::move(*body);
            }
            if (!read_openai_usage(reply, usage) && reply.contains("choices") &&
                reply["choices"].is_array() && !reply["choices"].empty())
                usage.completion_tokens = estimate_tokens(
                    generated_characters(reply["choices"][0].value("message", json::object())));
            event.status = 200;
            co_await sink.send(std::move(response));
        }
    } else {
        event.status = 200;
        if (co_await sink.start_stream(200, "text/event-stream")) {
            SseParser parser;
            OpenAiStreamFilter filter(chat.include_usage);
            AnthropicStreamTranslator translator(chat.model, chat.include_usage);
            bool finished = false;
            while (!finished) {
                auto piece = co_await call.read_piece();
                if (!piece)
                    break;
                std::string out;
                for (const auto& sse : parser.feed(*piece)) {
                    out += anthropic ? translator.translate(sse) : filter.pass(sse);
                    finished = anthropic ? translator.finished() : filter.done();
                    if (finished)
                        break;
                }
                if (!out.empty() && !co_await sink.write_chunk(out))
                    break;
            }
            if (sink.client_gone()) {
                call.cancel();
                event.status = 499;
            } else if (!finished) {
                // The provider stopped mid-answer: say so rather than end as if complete.
                std::cerr << "chat: stream from provider " << provider.name
                          << " ended early: " << call.error() << std::endl;
                auto notice = sse_data(R"({"error":{"message":"The model provider ended the )"
                                       R"(stream early","type":"upstream_error"}})");
                co_await sink.write_chunk(notice);
                event.status = 502;
            }
            co_await sink.finish_stream();
            usage = anthropic ? translator.usage() : filter.usage();
        } else {
            call.cancel();
            event.status = 499;
        }
    }

    sink.on_disconnect({});
    if (sink.client_gone())
        event.status = 499;
    if (!usage.reported && usage.prompt_tokens == 0 && event.status == 200)
        usage.prompt_tokens = estimate_tokens(prompt_characters);
    event.tokens_prompt = usage.prompt_tokens;
    event.tokens_completion = usage.completion_tokens;
    event.estimated_cost =
        estimate_cost(env.settings, chat.model, usage.prompt_tokens, usage.completion_tokens);
    event.duration_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - started)
                            .count();
    co_await net::co_spawn(
        env.blocking,
        [&]() -> net::awaitable<void> {
            try {
                env.store.read([&](store::Database& db) { areas::usage::record_usage(db, event); });
            } catch (const std::exception& error) {
                std::cerr << "chat: could not record usage: " << error.what() << std::endl;
            }
            co_return;
        },
        net::use_awaitable);
}

} // namespace zenlark::chat
