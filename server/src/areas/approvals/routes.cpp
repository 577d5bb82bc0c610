/*
 * Serves the quality-gate and review endpoints of the approvals area. Each handler reads the
 * current tenant from the Context and reaches the database only inside a store read or write
 * callback. Approve and reject both check that the gate exists and that the caller may decide on
 * it, and record the decision before anything else happens. After an approval, and on a retry, a
 * delivery run is queued. The reply waits for that run for a limited time, through a pending reply
 * that re-reads the gate once it completes. Reviews are validated member by member, and the first
 * bad member becomes the 400 reply.
 */
#include "api/body.hpp"
#include "api/router.hpp"
#include "areas/approvals/delivery_run.hpp"
#include "areas/approvals/gates.hpp"
#include "areas/approvals/reviews.hpp"
#include "runner/run_reply.hpp"
#include "util/json.hpp"
#include "util/json_or_null.hpp"

namespace zenlark::areas {

using namespace api;
using json = nlohmann::json;

namespace {

// The limit in bytes for a note, compared against std::string::size.
constexpr size_t most_note = 2000;
// The limit in bytes for an edited output; larger than the note limit because it holds the whole
// reviewed output.
constexpr size_t most_output = 200000;

// An empty body counts as an empty object, so approve and reject may be posted with no body at
// all; any other body must parse as a JSON object or its error response comes back.
std::variant<json, http::Response> body_object(const http::Request& request) {
    if (request.body.empty())
        return json::object();
    return http::parse_json_object(request);
}

// A text member, absent or null as nothing; a 400 for anything else.
std::variant<std::optional<std::string>, http::Response>
optional_text(const json& body, const char* name, size_t most) {
    auto it = body.find(name);
    if (it == body.end() || it->is_null())
        return std::optional<std::string>{};
    if (!it->is_string() || it->get_ref<const std::string&>().size() > most)
        return http::text_error(400, std::string(name) + " must be text of at most " +
                                         std::to_string(most) + " characters");
    return std::optional<std::string>(it->get<std::string>());
}

// Strips spaces, tabs, CR and LF from both ends; an all-whitespace text becomes nothing. For
// example, "  ok\n" becomes "ok", and "   " becomes nullopt.
std::optional<std::string> trimmed(std::optional<std::string> text) {
    if (!text)
        return text;
    auto first = text->find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::nullopt;
    return text->substr(first, text->find_last_not_of(" \t\r\n") - first + 1);
}

// A gate of a run another user started is that user's to decide, or an
// administrator's; a run nobody started (a schedule, a webhook) is the tenant's.
bool may_decide(Context& ctx, const json& gate) {
    const auto& owner = gate["requested_by"];
    return owner.is_null() || owner == ctx.principal->user_id || is_admin(ctx);
}

// Nothing when the caller may decide; otherwise 404 for a missing gate, which is checked before
// ownership, or 403 for someone else's run.
std::optional<http::Response> refuse_decision(Context& ctx, const std::optional<json>& gate) {
    if (!gate)
        return http::text_error(404, "Gate not found");
    if (!may_decide(ctx, *gate))
        return http::text_error(403, "Only an administrator can decide on other users' runs");
    return std::nullopt;
}

std::optional<json> load_gate(Context& ctx, const std::string& id) {
    return ctx.store.read(
        [&](store::Database& db) { return approvals::find_gate(db, ctx.tenant_id(), id); });
}

// The reply completes once the delivery run has ended: the gate with each
// channel's outcome. A delivery that outlasts the wait answers the gate with
// `delivery` null; it goes on and lands on the gate. Nothing when a delivery
// of the gate is already queued or under way.
std::shared_ptr<http::PendingReply> queue_delivery(Context& ctx, const std::string& id,
                                                   const std::string& trigger) {
    auto& store = ctx.store;
    auto tenant = ctx.tenant_id();
    // Copies tenant and id so the callbacks can run after this request's frame is gone; store is
    // held by reference and must outlive the pending reply.
    auto gate_with = [&store, tenant, id](const json& delivery) {
        auto gate =
            store.read([&](store::Database& db) { return approvals::find_gate(db, tenant, id); });
        json reply = gate ? *gate : json::object();
        reply["delivery"] = delivery;
        return reply;
    };
    // The first callback gets the finished run and the second fires when the wait from
    // run_reply_wait_seconds runs out; both re-read the gate so the reply shows what is stored.
    return runner::queue_and_reply(
        ctx.runs,
        {approvals::delivery_kind, tenant, ctx.principal->user_id, id, trigger, std::nullopt, ""},
        std::chrono::seconds(ctx.settings.run_reply_wait_seconds),
        [gate_with](const json& run) { return gate_with(approvals::delivery_of_run(run)); },
        [gate_with](const json&) { return gate_with(nullptr); });
}

http::Response list_gates(const http::Request& request, Context& ctx) {
    // Only "mine=true" narrows the list to the caller's gates; any other value passes an empty
    // user id.
    approvals::GateFilter filter{request.query_value("status"),
                                 request.query_value("mine") == "true" ? ctx.principal->user_id
                                                                       : std::string{}};
    return http::json_data(ctx.store.read(
        [&](store::Database& db) { return approvals::list_gates(db, ctx.tenant_id(), filter); }));
}

http::Response one_gate(const http::Request& request, Context& ctx) {
    auto gate = load_gate(ctx, request.param("id"));
    return gate ? http::json_data(*gate) : http::text_error(404, "Gate not found");
}

// The decision is recorded before anything goes out, so a second approval
// finds the gate decided (409) even while the first one is delivering.
Reply approve(const http::Request& request, Context& ctx) {
    auto body = body_object(request);
    if (auto* refusal = std::get_if<http::Response>(&body))
        return *refusal;
    auto note = optional_text(std::get<json>(body), "note", most_note);
    auto edited = optional_text(std::get<json>(body), "editedOutput", most_output);
    // Both members are read before either is checked, so a bad note is reported ahead of a bad
    // editedOutput.
    for (auto* read : {&note, &edited})
        if (auto* refusal = std::get_if<http::Response>(read))
            return *refusal;
    auto gate = load_gate(ctx, request.param("id"));
    if (auto refusal = refuse_decision(ctx, gate))
        return *refusal;
    auto edited_output = std::get<std::optional<std::string>>(edited);
    // An edited output identical to the stored preview is dropped, so echoing the preview back is
    // recorded as no edit at all.
    if (edited_output == (*gate)["output_preview"].get<std::string>())
        edited_output.reset();
    approvals::Decision decision{"approved", trimmed(std::get<std::optional<std::string>>(note)),
                                 edited_output, ctx.principal->user_id};
    // decide returning false means the gate was no longer open when written, which turns into the
    // 409 below.
    bool decided = ctx.store.write([&](store::Database& db) {
        return approvals::decide(db, ctx.tenant_id(), request.param("id"), decision);
    });
    if (!decided)
        return http::text_error(409, "This gate has been decided already");
    // With no delivery started, because one is already queued or under way, the approval still
    // succeeds and answers with the gate as stored.
    if (auto reply = queue_delivery(ctx, request.param("id"), "approval"))
        return reply;
    return http::json_data(*load_gate(ctx, request.param("id")));
}

http::Response reject(const http::Request& request, Context& ctx) {
    auto body = body_object(request);
    if (auto* refusal = std::get_if<http::Response>(&body))
        return *refusal;
    auto note = optional_text(std::get<json>(body), "note", most_note);
    if (auto* refusal = std::get_if<http::Response>(&note))
        return *refusal;
    auto gate = load_gate(ctx, request.param("id"));
    if (auto refusal = refuse_decision(ctx, gate))
        return *refusal;
    // A rejection never carries an edited output and queues no delivery.
    approvals::Decision decision{"rejected", trimmed(std::get<std::optional<std::string>>(note)),
                                 std::nullopt, ctx.principal->user_id};
    bool decided = ctx.store.write([&](store::Database& db) {
        return approvals::decide(db, ctx.tenant_id(), request.param("id"), decision);
    });
    if (!decided)
        return http::text_error(409, "This gate has been decided already");
    return http::json_data(*load_gate(ctx, request.param("id")));
}

// Sends the approved output again to the channels that failed last time.
Reply retry_delivery(const http::Request& request, Context& ctx) {
    auto gate = load_gate(ctx, request.param("id"));
    if (auto refusal = refuse_decision(ctx, gate))
        return *refusal;
    const auto& last = (*gate)["delivery"];
    // A retry needs an approved gate whose last delivery is an object with a non-empty "failed"
    // array; for example, {"failed": []} gives the 409.
    if ((*gate)["status"] != "approved" || !last.is_object() || !last["failed"].is_array() ||
        last["failed"].empty())
        return http::text_error(409, "This gate has no failed delivery to retry");
    if (auto reply = queue_delivery(ctx, request.param("id"), "retry"))
        return reply;
    // Reached only when queue_delivery returns nothing, which means a delivery of this gate is
    // already queued or running.
    return http::text_error(409, "A delivery of this gate is under way");
}

http::Response metrics(const http::Request&, Context& ctx) {
    // Both figures come from one read, so the gate and review numbers reflect the same database
    // state.
    return http::json_data(ctx.store.read([&](store::Database& db) {
        auto gates = approvals::gate_metrics(db, ctx.tenant_id());
        auto average = approvals::average_overall(db, ctx.tenant_id());
        return json{{"gates",
                     {{"pending", gates.pending},
                      {"approvalRateNoEdit", util::or_null(gates.approval_rate_no_edit)}}},
                    {"reviews", {{"avg_overall", util::or_null(average)}}}};
    }));
}

std::variant<std::string, http::Response> required_text(const json& body, const char* name) {
    auto it = body.find(name);
    // Requires a string of 1 to 255 bytes; absent, null, empty or non-string values all get the
    // same 400.
    if (it == body.end() || !it->is_string() || it->get_ref<const std::string&>().empty() ||
        it->get_ref<const std::string&>().size() > 255)
        return http::text_error(400, std::string(name) + " must be text of 1 to 255 characters");
    return it->get<std::string>();
}

// An integer from `min` to `max`, or nothing when absent or null.
std::variant<std::optional<int>, http::Response>
optional_integer(const json& body, const char* name, int min, int max) {
    auto it = body.find(name);
    if (it == body.end() || it->is_null())
        return std::optional<int>{};
    // Floats such as 2.0 fail is_number_integer and are refused like out-of-range values.
    if (!it->is_number_integer() || *it < min || *it > max)
        return http::text_error(400, std::string(name) + " must be a whole number from " +
                                         std::to_string(min) + " to " + std::to_string(max));
    return std::optional<int>(it->get<int>());
}

http::Response submit_review(const http::Request& request, Context& ctx) {
    auto parsed = http::parse_json_object(request);
    if (auto* refusal = std::get_if<http::Response>(&parsed))
        return *refusal;
    const auto& body = std::get<json>(parsed);
    approvals::NewReview review;
    review.reviewer_user_id = ctx.principal->user_id;
    // The loop writes each value through a pointer into review, and the first missing or bad
    // member returns at once.
    for (auto [name, out] : {std::pair{"resourceType", &review.resource_type},
                             std::pair{"resourceId", &review.resource_id}}) {
        auto read = required_text(body, name);
        if (auto* refusal = std::get_if<http::Response>(&read))
            return *refusal;
        *out = std::get<std::string>(read);
    }
    auto level = optional_integer(body, "gateLevel", 1, 3);
    if (auto* refusal = std::get_if<http::Response>(&level))
        return *refusal;
    // An absent or null gateLevel defaults to 3.
    review.gate_level = std::get<std::optional<int>>(level).value_or(3);
    // These names are matched to review.scores by index, so their order must follow the order of
    // the score slots.
    const char* score_names[] = {"accuracy", "relevance", "formatCompliance", "actionability",
                                 "tone"};
    bool any = false;
    for (size_t i = 0; i < review.scores.size(); ++i) {
        auto score = optional_integer(body, score_names[i], 1, 5);
        if (auto* refusal = std::get_if<http::Response>(&score))
            return *refusal;
        review.scores[i] = std::get<std::optional<int>>(score);
        any = any || review.scores[i].has_value();
    }
    // A review whose scores are all absent or null is refused, though each score on its own is
    // optional.
    if (!any)
        return http::text_error(400, "A review needs at least one score");
    auto notes = optional_text(body, "notes", most_note);
    if (auto* refusal = std::get_if<http::Response>(&notes))
        return *refusal;
    review.notes = trimmed(std::get<std::optional<std::string>>(notes));
    // Answers 201 with whatever insert_review returns for the new review.
    return http::json_data(ctx.store.write([&](store::Database& db) {
        return approvals::insert_review(db, ctx.tenant_id(), review);
    }),
                           201);
}

http::Response list_reviews(const http::Request& request, Context& ctx) {
    // limit is read with 50 as the default and 1 to 500 as the bounds.
    auto limit = query_number(request, "limit", 50, 1, 500);
    if (auto* refusal = std::get_if<http::Response>(&limit))
        return *refusal;
    approvals::ReviewFilter filter{request.query_value("resourceType"),
                                   request.query_value("resourceId"), std::nullopt,
                                   std::get<int>(limit)};
    // gateLevel is parsed only when the query carries it; otherwise filter.gate_level stays unset.
    if (!request.query_value("gateLevel").empty()) {
        auto level = query_number(request, "gateLevel", 3, 1, 3);
        if (auto* refusal = std::get_if<http::Response>(&level))
            return *refusal;
        filter.gate_level = std::get<int>(level);
    }
    return http::json_data(ctx.store.read(
        [&](store::Database& db) { return approvals::list_reviews(db, ctx.tenant_id(), filter); }));
}

} // namespace

// Approve and retry-delivery are added with add_deferred because their handlers return a Reply
// that can be a pending delivery wait; the other routes answer at once.
void register_approvals(Router& router) {
    router.add("GET", "/qa/gates", Access::Tenant, list_gates);
    router.add("GET", "/qa/gates/{id}", Access::Tenant, one_gate);
    router.add_deferred("POST", "/qa/gates/{id}/approve", Access::Tenant, approve);
    router.add("POST", "/qa/gates/{id}/reject", Access::Tenant, reject);
    router.add_deferred("POST", "/qa/gates/{id}/retry-delivery", Access::Tenant, retry_delivery);
    router.add("GET", "/qa/metrics", Access::Tenant, metrics);
    router.add("POST", "/qa/reviews", Access::Tenant, submit_review);
    router.add("GET", "/qa/reviews", Access::Tenant, list_reviews);
}

} // namespace zenlark::areas
