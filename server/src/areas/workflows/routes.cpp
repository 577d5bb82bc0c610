/*
 * Serves the workflow HTTP routes. List, get and delete go through the shared record routes with
 * kind(). Create and update go through save(), which checks members, steps and slug rules inside
 * one write. The run routes start a run, list runs, fetch one with its steps and flag a run for
 * cancellation, all through the workflow run helpers. Deleting a workflow also clears its step
 * runs and runs through the kind's delete hook.
 */
#include "api/record_routes.hpp"
#include "areas/runs/table.hpp"
#include "areas/workflows/runs.hpp"
#include "areas/workflows/step_runs.hpp"
#include "areas/workflows/steps.hpp"
#include "areas/workflows/table.hpp"

#include <charconv>

namespace zenlark::areas {

using namespace api;
using json = nlohmann::json;

namespace {

// The limit is 100 when omitted and must lie between 1 and 1000. runs_of_workflow always lists up
// to the maximum.
constexpr int64_t default_run_limit = 100;
constexpr int64_t most_runs_listed = 1000;
// Counted with character_count, not bytes; the refusal text in run() states the same figure.
constexpr size_t most_input_characters = 50000;

const RecordKind& kind() {
    // Built once on first use. The hook deletes step runs before runs because the step-run delete
    // finds its rows through the runs that still name this workflow as parent.
    static const RecordKind record_kind{
        workflows::table(), "Workflow",
        [](store::Database& db, const std::string& tenant_id, const std::string& id) {
            workflows::delete_step_runs_of_workflow(db, tenant_id, id);
            runs::delete_of_parent(db, tenant_id, "workflow", id);
        }};
    return record_kind;
}

// The run reply the editor reads: `status`, `finalOutput`, `error`.
json workflow_run_reply(const json& run) {
    auto reply = runner::run_reply(run);
    // Copies output under finalOutput; the output key stays in the reply too.
    reply["finalOutput"] = reply["output"];
    return reply;
}

http::Response bad_request(const std::string& text) {
    return http::text_error(400, text);
}

// Create and update share one path: the table's members, then the steps
// (which need the tenant's skills), then the slug rules, in one transaction.
http::Response save(const http::Request& request, Context& ctx, BodyKind body_kind) {
    auto parsed = http::parse_json_object(request);
    if (auto* failure = std::get_if<http::Response>(&parsed))
        return *failure;
    const auto& body = std::get<json>(parsed);
    // Members are checked against the table's columns for this body kind before any database
    // access, so a malformed body fails without opening a write.
    auto read = read_members(body, workflows::table().columns, body_kind);
    if (auto* failure = std::get_if<http::Response>(&read))
        return *failure;
    auto values = std::get<std::vector<store::ColumnValue>>(std::move(read));
    const bool creating = body_kind == BodyKind::Create;
    const auto id = request.param("id");
    return ctx.store.write([&](store::Database& db) -> http::Response {
        // Steps are checked inside the write because read_steps reads the tenant's skills from the
        // database. A bad step returns 400 before any insert or update.
        if (body.contains("steps")) {
            auto steps = workflows::read_steps(db, ctx.tenant_id(), body["steps"]);
            if (auto* failure = std::get_if<std::string>(&steps))
                return bad_request(*failure);
            values.push_back({"steps", std::get<json>(steps).dump()});
        }
        if (creating) {
            // The slug check and the insert share one write callback.
            if (workflows::slug_taken(db, ctx.tenant_id(), body["slug"].get<std::string>()))
                return http::text_error(409, "slug is already used by another workflow");
            auto new_id = store::insert_record(db, kind().table, ctx.tenant_id(), values);
            return http::json_data(*store::find_record(db, kind().table, ctx.tenant_id(), new_id),
                                   201);
        }
        // On update, the stored slug also serves as the existence check: no slug means this tenant
        // has no such workflow.
        auto slug = workflows::stored_slug(db, ctx.tenant_id(), id);
        if (!slug)
            return not_found(kind());
        // A body may repeat the current slug; only a different value is refused.
        if (body.contains("slug") && body["slug"] != *slug)
            return bad_request("slug cannot change after the workflow is created");
        store::update_record(db, kind().table, ctx.tenant_id(), id, values);
        return http::json_data(*store::find_record(db, kind().table, ctx.tenant_id(), id));
    });
}

Reply run(const http::Request& request, Context& ctx) {
    std::string input;
    // An empty body runs with empty input, and an input that is null is treated like an absent
    // one.
    if (!request.body.empty()) {
        auto parsed = http::parse_json_object(request);
        if (auto* failure = std::get_if<http::Response>(&parsed))
            return *failure;
        const auto& body = std::get<json>(parsed);
        if (body.contains("input") && !body["input"].is_null()) {
            if (!body["input"].is_string() ||
                character_count(body["input"].get_ref<const std::string&>()) >
                    most_input_characters)
                return bad_request("input must be text of up to 50000 characters");
            input = body["input"].get<std::string>();
        }
    }
    // workflow_run_reply is passed so the run reply carries finalOutput for the editor.
    return run_manually(kind(), "workflow", request, ctx, std::move(input), workflow_run_reply);
}

std::optional<int64_t> read_limit(const http::Request& request) {
    auto text = request.query_value("limit");
    if (text.empty())
        return default_run_limit;
    int64_t limit = 0;
    // from_chars with the end check refuses trailing text. For example, "10x" fails, as do 0,
    // negative numbers and 1001.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), limit);
    if (error != std::errc() || end != text.data() + text.size() || limit < 1 ||
        limit > most_runs_listed)
        return std::nullopt;
    return limit;
}

http::Response all_runs(const http::Request& request, Context& ctx) {
    auto limit = read_limit(request);
    if (!limit)
        return bad_request("limit must be a whole number from 1 to 1000");
    return http::json_data(ctx.store.read([&](store::Database& db) {
        // An empty workflow id asks list_runs for the runs of every workflow.
        return workflows::list_runs(db, ctx.tenant_id(), "", *limit);
    }));
}

http::Response runs_of_workflow(const http::Request& request, Context& ctx) {
    auto list = ctx.store.read([&](store::Database& db) -> std::optional<json> {
        // The workflow is looked up first, so an unknown id gives the workflow 404 rather than an
        // empty list.
        if (!workflows::stored_slug(db, ctx.tenant_id(), request.param("id")))
            return std::nullopt;
        return workflows::list_runs(db, ctx.tenant_id(), request.param("id"), most_runs_listed);
    });
    return list ? http::json_data(*list) : not_found(kind());
}

http::Response one_run(const http::Request& request, Context& ctx) {
    auto run = ctx.store.read([&](store::Database& db) {
        return workflows::find_run(db, ctx.tenant_id(), request.param("id"),
                                   request.param("runId"));
    });
    return run ? http::json_data(*run) : http::text_error(404, "Run not found");
}

http::Response cancel(const http::Request& request, Context& ctx) {
    auto result = ctx.store.write([&](store::Database& db) {
        return workflows::request_cancel(db, ctx.tenant_id(), request.param("id"),
                                         request.param("runId"));
    });
    // Requested falls through to a 202, because the run is only flagged here and the engine stops
    // it later.
    switch (result) {
    case workflows::CancelResult::NotFound:
        return http::text_error(404, "Run not found");
    case workflows::CancelResult::Ended:
        return http::text_error(409, "The run has already ended");
    case workflows::CancelResult::Requested:
        break;
    }
    return http::json_data({{"id", request.param("runId")}, {"cancelRequested", true}}, 202);
}

} // namespace

void register_workflows(Router& router) {
    router.add("GET", "/workflows", Access::Tenant,
               [](const http::Request&, Context& ctx) { return list_records(kind(), ctx); });
    router.add("POST", "/workflows", Access::Tenant,
               [](const http::Request& r, Context& ctx) { return save(r, ctx, BodyKind::Create); });
    router.add("GET", "/workflows/runs", Access::Tenant, all_runs);
    router.add("GET", "/workflows/{id}", Access::Tenant,
               [](const http::Request& r, Context& ctx) { return get_record(kind(), r, ctx); });
    router.add("PUT", "/workflows/{id}", Access::Tenant,
               [](const http::Request& r, Context& ctx) { return save(r, ctx, BodyKind::Update); });
    router.add("DELETE", "/workflows/{id}", Access::Tenant,
               [](const http::Request& r, Context& ctx) { return delete_record(kind(), r, ctx); });
    router.add_deferred("POST", "/workflows/{id}/run", Access::Tenant, run);
    router.add("GET", "/workflows/{id}/runs", Access::Tenant, runs_of_workflow);
    router.add("GET", "/workflows/{id}/runs/{runId}", Access::Tenant, one_run);
    router.add("POST", "/workflows/{id}/runs/{runId}/cancel", Access::Tenant, cancel);
}

} // namespace zenlark::areas
