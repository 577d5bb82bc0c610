/*
 * Registers the assistant record routes, with manual runs and a public webhook that queues a run.
 * Records are kept per tenant and owned through created_by. Deleting an assistant also deletes its
 * runs. A manual run may carry an optional input text. The webhook finds its assistant by id alone
 * and checks the token when a secret is set. It queues the run and answers 202 without waiting.
 */
#include "api/record_routes.hpp"
#include "areas/assistants/table.hpp"
#include "areas/runs/table.hpp"
#include "runner/run_reply.hpp"
#include "util/crypto.hpp"
#include "util/json.hpp"

namespace zenlark::areas {

using namespace api;
using json = nlohmann::json;

namespace {

const RecordKind& kind() {
    // The delete hook removes the assistant's runs together with it, and "created_by" names the
    // owner column.
    static const RecordKind record_kind{
        assistants::table(), "Assistant",
        [](store::Database& db, const std::string& tenant_id, const std::string& id) {
            runs::delete_of_parent(db, tenant_id, "assistant", id);
        },
        "created_by"};
    return record_kind;
}

Reply run(const http::Request& request, Context& ctx) {
    std::string input;
    // The editor posts {}; other callers may post {"input": "..."} or nothing.
    if (!request.body.empty()) {
        auto parsed = http::parse_json_object(request);
        if (auto* failure = std::get_if<http::Response>(&parsed))
            return *failure;
        const auto& body = std::get<json>(parsed);
        if (body.contains("input") && !body["input"].is_null()) {
            // The limit counts characters through character_count, not bytes.
            if (!body["input"].is_string() ||
                character_count(body["input"].get_ref<const std::string&>()) > 50000)
                return http::text_error(400, "input must be text of up to 50000 characters");
            input = body["input"].get<std::string>();
        }
    }
    return run_manually(kind(), "assistant", request, ctx, std::move(input));
}

// Webhooks carry no API key: the assistant's id names the tenant, and its
// secret, when set, must come with the post.
http::Response webhook(const http::Request& request, Context& ctx) {
    // The lookup is by id alone; the tenant comes from the stored row.
    auto target = ctx.store.read([&](store::Database& db) {
        return assistants::find_webhook_target(db, request.param("id"));
    });
    // An assistant with another trigger type gets the same 404 as an id that does not exist.
    if (!target || target->trigger_type != "webhook")
        return http::text_error(404, "Assistant not found");
    std::string secret;
    if (target->trigger_config.is_object() && target->trigger_config.contains("secret") &&
        target->trigger_config["secret"].is_string())
        secret = target->trigger_config["secret"].get<std::string>();
    if (!secret.empty()) {
        auto token = request.query_value("token");
        if (token.empty())
            token = request.header("X-Zenlark-Token");
        // Hashing both sides gives equal-length strings to compare in constant time; the query
        // token takes precedence over the header.
        if (!util::constant_time_equal(util::sha256_hex(token), util::sha256_hex(secret)))
            return http::text_error(401, "Invalid webhook token");
    }
    // Status is checked only after the token, so without a valid token an inactive assistant
    // answers 401, not 409.
    if (target->status != "active")
        return http::text_error(409, "Assistant is not active");

    std::string input = request.body;
    auto parsed = util::parse_json(request.body);
    // Only a JSON body nested too deeply is refused; any other parse failure keeps the raw body as
    // the input.
    if (auto* fault = std::get_if<util::JsonFault>(&parsed);
        fault && *fault == util::JsonFault::TooDeep)
        return http::json_fault(*fault);
    // A body that is not JSON is the input as it is.
    if (const auto* body = std::get_if<json>(&parsed);
        body && body->is_object() && body->contains("input") && (*body)["input"].is_string())
        input = (*body)["input"].get<std::string>();
    if (character_count(input) > 50000)
        return http::text_error(400, "input must be text of up to 50000 characters");
    // Accepted at once with the queued run: a webhook sender should not wait for a model.
    auto run = ctx.runs.enqueue(
        {"assistant", target->tenant_id, "", request.param("id"), "webhook",
         request.remote_address.empty() ? std::nullopt : std::optional(request.remote_address),
         input});
    // enqueue can give no run, for example when the assistant vanished after the lookup, which is
    // answered as not found.
    if (!run)
        return http::text_error(404, "Assistant not found");
    return http::json_data(runner::run_reply(*run), 202);
}

} // namespace

void register_assistants(Router& router) {
    register_runnable_routes(router, "/assistants", kind, "assistant", run);
    router.add("POST", "/webhooks/assistant/{id}", Access::Public, webhook);
}

} // namespace zenlark::areas
