/*
 * Implements generic tenant-scoped handlers for any resource described by a RecordKind, and
 * registers the shared route set for runnable areas. Each handler does its lookups and writes
 * inside one store read or write callback. Every query is scoped by the caller's tenant, so
 * another tenant's row answers 404. Records are answered through find_answered, so the kind's
 * annotate hook adds its computed members. Bodies are checked before the store is touched, so a
 * bad body never opens a write.
 */
#include "api/record_routes.hpp"

#include "areas/runs/table.hpp"
#include "auth/accounts.hpp"
#include "runner/run_reply.hpp"

namespace zenlark::api {

using json = nlohmann::json;

http::Response not_found(const RecordKind& kind) {
    return http::text_error(404, kind.noun + " not found");
}

namespace {
// Annotation runs only on a found record, inside the same database access as the lookup.
std::optional<json> find_answered(const RecordKind& kind, store::Database& db,
                                  const std::string& tenant_id, const std::string& id) {
    auto record = store::find_record(db, kind.table, tenant_id, id);
    if (record && kind.annotate)
        kind.annotate(db, tenant_id, *record);
    return record;
}
} // namespace

http::Response list_records(const RecordKind& kind, Context& ctx) {
    return http::json_data(ctx.store.read([&](store::Database& db) {
        auto records = store::list_records(db, kind.table, ctx.tenant_id());
        if (kind.annotate)
            for (auto& record : records)
                kind.annotate(db, ctx.tenant_id(), record);
        return records;
    }));
}

http::Response get_record(const RecordKind& kind, const http::Request& request, Context& ctx) {
    auto record = ctx.store.read([&](store::Database& db) {
        return find_answered(kind, db, ctx.tenant_id(), request.param("id"));
    });
    return record ? http::json_data(*record) : not_found(kind);
}

http::Response create_record(const RecordKind& kind, const http::Request& request, Context& ctx) {
    auto result = read_body(request, kind.table, BodyKind::Create);
    if (auto* failure = std::get_if<http::Response>(&result))
        return *failure;
    auto values = std::get<std::vector<store::ColumnValue>>(std::move(result));
    // The owner value is the authenticated caller's user id, appended after the body check.
    if (!kind.owner_column.empty())
        values.push_back({kind.owner_column, ctx.principal->user_id});
    auto record = ctx.store.write([&](store::Database& db) {
        auto id = store::insert_record(db, kind.table, ctx.tenant_id(), values);
        // The new row is read back in the same write, so the 201 answer carries its stored form
        // plus annotations.
        return *find_answered(kind, db, ctx.tenant_id(), id);
    });
    return http::json_data(record, 201);
}

http::Response update_record(const RecordKind& kind, const http::Request& request, Context& ctx) {
    auto result = read_body(request, kind.table, BodyKind::Update);
    if (auto* failure = std::get_if<http::Response>(&result))
        return *failure;
    const auto& values = std::get<std::vector<store::ColumnValue>>(result);
    auto record = ctx.store.write([&](store::Database& db) -> std::optional<json> {
        // update_record answers false when the tenant has no row with that id, which becomes a
        // 404.
        if (!store::update_record(db, kind.table, ctx.tenant_id(), request.param("id"), values))
            return std::nullopt;
        return find_answered(kind, db, ctx.tenant_id(), request.param("id"));
    });
    return record ? http::json_data(*record) : not_found(kind);
}

http::Response delete_record(const RecordKind& kind, const http::Request& request, Context& ctx) {
    bool removed = ctx.store.write([&](store::Database& db) {
        // on_delete runs first, in the same write, for whatever id is given, so dependent rows go
        // before the record. If delete_record then finds no row, the handler answers 404.
        if (kind.on_delete)
            kind.on_delete(db, ctx.tenant_id(), request.param("id"));
        return store::delete_record(db, kind.table, ctx.tenant_id(), request.param("id"));
    });
    if (!removed)
        return not_found(kind);
    return http::json_data({{"id", request.param("id")}, {"deleted", true}});
}

http::Response set_status(const RecordKind& kind, const http::Request& request, Context& ctx,
                          const std::string& status) {
    auto record = ctx.store.write([&](store::Database& db) -> std::optional<json> {
        if (!store::update_record(db, kind.table, ctx.tenant_id(), request.param("id"),
                                  {{"status", status}}))
            return std::nullopt;
        // Unlike get_record, the status change answers the row without the annotate hook.
        return store::find_record(db, kind.table, ctx.tenant_id(), request.param("id"));
    });
    return record ? http::json_data(*record) : not_found(kind);
}

http::Response list_runs(const RecordKind& kind, const std::string& parent_kind,
                         const http::Request& request, Context& ctx) {
    auto list = ctx.store.read([&](store::Database& db) -> std::optional<json> {
        // The parent record is looked up first, so an unknown id answers 404 rather than an empty
        // run list.
        if (!store::find_record(db, kind.table, ctx.tenant_id(), request.param("id")))
            return std::nullopt;
        return areas::runs::list(db, ctx.tenant_id(), parent_kind, request.param("id"));
    });
    return list ? http::json_data(*list) : not_found(kind);
}

http::Response get_run(const RecordKind&, const std::string& parent_kind,
                       const http::Request& request, Context& ctx) {
    auto run = ctx.store.read([&](store::Database& db) -> std::optional<json> {
        auto record = store::find_record(db, areas::runs::detail_spec(), ctx.tenant_id(),
                                         request.param("runId"));
        // The run is fetched by runId within the tenant and must then belong to this route's kind
        // and record id. A run of another parent gets the same 404 as a missing run.
        if (!record || (*record)["parent_kind"] != parent_kind ||
            (*record)["parent_id"] != request.param("id"))
            return std::nullopt;
        return record;
    });
    return run ? http::json_data(*run) : http::text_error(404, "Run not found");
}

Reply run_manually(const RecordKind& kind, const std::string& parent_kind,
                   const http::Request& request, Context& ctx, std::string input,
                   const runner::RunReplyShape& shape) {
    auto user = ctx.store.read([&](store::Database& db) {
        return auth::find_user(db, ctx.tenant_id(), ctx.principal->user_id);
    });
    std::optional<std::string> source;
    // The run's source is the caller's e-mail address, or the name when the address is empty; it
    // stays unset when the user row is not found.
    if (user)
        source = user->email.empty() ? user->name : user->email;
    auto reply =
        runner::queue_and_reply(ctx.runs,
                                {parent_kind, ctx.tenant_id(), ctx.principal->user_id,
                                 request.param("id"), "manual", source, std::move(input)},
                                std::chrono::seconds(ctx.settings.run_reply_wait_seconds), shape);
    // A reply that tests false is answered with the kind's 404.
    if (!reply)
        return not_found(kind);
    return reply;
}

void register_runnable_routes(Router& router, const std::string& base, const RecordKind& (*kind)(),
                              const std::string& parent_kind, DeferredHandler run) {
    std::string const one = base + "/{id}";
    // Every route here uses tenant access, so the router authenticates before the handler runs;
    // kind() is called inside each handler rather than once at registration.
    router.add("GET", base, Access::Tenant,
               [kind](const http::Request&, Context& ctx) { return list_records(kind(), ctx); });
    router.add("POST", base, Access::Tenant, [kind](const http::Request& r, Context& ctx) {
        return create_record(kind(), r, ctx);
    });
    router.add("GET", one, Access::Tenant,
               [kind](const http::Request& r, Context& ctx) { return get_record(kind(), r, ctx); });
    router.add("PUT", one, Access::Tenant, [kind](const http::Request& r, Context& ctx) {
        return update_record(kind(), r, ctx);
    });
    router.add("DELETE", one, Access::Tenant, [kind](const http::Request& r, Context& ctx) {
        return delete_record(kind(), r, ctx);
    });
    // The activate and pause routes differ only in the status they set: POST base/{id}/pause
    // writes paused. The status is copied into a std::string that the lambda owns.
    for (auto const& [action, status] : {std::pair{"/activate", "active"}, {"/pause", "paused"}})
        router.add("POST", one + action, Access::Tenant,
                   [kind, status = std::string(status)](const http::Request& r, Context& ctx) {
                       return set_status(kind(), r, ctx, status);
                   });
    // The run handler is supplied by the caller and registered as deferred.
    router.add_deferred("POST", one + "/run", Access::Tenant, std::move(run));
    router.add("GET", one + "/runs", Access::Tenant,
               [kind, parent_kind](const http::Request& r, Context& ctx) {
                   return list_runs(kind(), parent_kind, r, ctx);
               });
    router.add("GET", one + "/runs/{runId}", Access::Tenant,
               [kind, parent_kind](const http::Request& r, Context& ctx) {
                   return get_run(kind(), parent_kind, r, ctx);
               });
}

} // namespace zenlark::api
