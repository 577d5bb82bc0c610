/*
 * Registers the tenant-scoped /memory HTTP routes. Curated entries use the generic record
 * handlers, with their filtered listing built here. Events are appended and listed with their own
 * checks. /memory/compact queues a compaction run and waits a bounded time for its reply. Each
 * handler checks its query or body first and returns the first failure response as it is.
 */
#include "api/record_routes.hpp"
#include "areas/memory/compaction.hpp"
#include "areas/memory/table.hpp"
#include "runner/run_reply.hpp"
#include "util/time.hpp"

#include <algorithm>
#include <regex>

namespace zenlark::areas {

using namespace api;
using json = nlohmann::json;

namespace {

// Upper bound for the limit query on both lists, whose default is 50.
constexpr int most_listed = 500;

const RecordKind& kind() {
    static const RecordKind entries{memory::entry_table(), "Memory entry"};
    return entries;
}

// The scope filter, checked; `scope` may be absent (every scope).
std::variant<std::string, http::Response> scope_filter(const http::Request& request) {
    auto scope = request.query_value("scope");
    const auto& all = memory::scopes();
    // An empty scope means no filter; any other value must be one of memory::scopes().
    if (!scope.empty() && std::find(all.begin(), all.end(), scope) == all.end())
        return http::text_error(400, "scope must be one of institutional, entity, project, team");
    return scope;
}

std::optional<std::string> scope_ref_filter(const http::Request& request) {
    // scopeRef filters whenever the key is present, so ?scopeRef= matches an empty ref; an empty
    // scope, by contrast, means no filter.
    if (!request.query.count("scopeRef"))
        return std::nullopt;
    return request.query.at("scopeRef");
}

http::Response list(const http::Request& request, Context& ctx) {
    auto scope = scope_filter(request);
    if (auto* failure = std::get_if<http::Response>(&scope))
        return *failure;
    auto limit = query_number(request, "limit", 50, 1, most_listed);
    if (auto* failure = std::get_if<http::Response>(&limit))
        return *failure;
    // An empty tag or search adds no condition.
    memory::EntryFilter filter{std::get<std::string>(scope), scope_ref_filter(request),
                               request.query_value("tag"), request.query_value("search"),
                               std::get<int>(limit)};
    return http::json_data(ctx.store.read(
        [&](store::Database& db) { return memory::list_entries(db, ctx.tenant_id(), filter); }));
}

http::Response list_events(const http::Request& request, Context& ctx) {
    auto scope = scope_filter(request);
    if (auto* failure = std::get_if<http::Response>(&scope))
        return *failure;
    auto limit = query_number(request, "limit", 50, 1, most_listed);
    if (auto* failure = std::get_if<http::Response>(&limit))
        return *failure;
    memory::EventFilter filter{std::get<std::string>(scope), scope_ref_filter(request),
                               std::get<int>(limit)};
    return http::json_data(ctx.store.read(
        [&](store::Database& db) { return memory::list_events(db, ctx.tenant_id(), filter); }));
}

bool is_timestamp(const json& value) {
    // Requires a date, hours and minutes, optional seconds with an optional fraction of up to nine
    // digits, and an explicit Z or ±hh:mm offset. A value without an offset fails, as does one
    // with a space in place of the T.
    static const std::regex pattern(
        R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(:\d{2}(\.\d{1,9})?)?(Z|[+-]\d{2}:\d{2})$)");
    return value.is_string() && std::regex_match(value.get_ref<const std::string&>(), pattern);
}

// An event's body is the event table's members plus `occurredAt` (a date-time
// with its offset; now when absent).
http::Response append_event(const http::Request& request, Context& ctx) {
    auto parsed = http::parse_json_object(request);
    if (auto* failure = std::get_if<http::Response>(&parsed))
        return *failure;
    const auto& body = std::get<json>(parsed);
    auto values = read_members(body, memory::event_table().columns, BodyKind::Create);
    if (auto* failure = std::get_if<http::Response>(&values))
        return *failure;
    auto columns = std::get<std::vector<store::ColumnValue>>(values);
    // occurred_at has no member name in the event table, so it is taken from the body here; a
    // valid value is stored exactly as sent.
    if (body.contains("occurredAt") && !is_timestamp(body["occurredAt"]))
        return http::text_error(400, "occurredAt must be a date-time such as "
                                     "2025-01-05T09:30:00.000Z");
    columns.push_back(
        {"occurred_at", body.contains("occurredAt") ? body["occurredAt"] : json(util::now_iso())});
    // The insert and the read-back share one write, so the 201 reply holds the row as stored.
    auto record = ctx.store.write([&](store::Database& db) {
        auto id = store::insert_record(db, memory::event_table(), ctx.tenant_id(), columns);
        return *store::find_record(db, memory::event_table(), ctx.tenant_id(), id);
    });
    return http::json_data(record, 201);
}

// Every key of a tenant acts for the tenant's administration (there are no
// per-user roles yet), so any key may start a compaction now.
Reply compact(const http::Request&, Context& ctx) {
    // Queues the run with the tenant as its parent, which is the only parent CompactionRun::admit
    // accepts, and with the calling user's id. The wait is taken from the settings.
    auto reply =
        runner::queue_and_reply(ctx.runs,
                                {memory::compaction_kind, ctx.tenant_id(), ctx.principal->user_id,
                                 ctx.tenant_id(), "manual", std::nullopt, ""},
                                std::chrono::seconds(ctx.settings.run_reply_wait_seconds));
    // An empty reply is reported as the tenant not being found.
    if (!reply)
        return http::text_error(404, "Tenant not found");
    return reply;
}

} // namespace

void register_memory(Router& router) {
    router.add("GET", "/memory", Access::Tenant, list);
    // Creating, reading, updating and deleting entries all go through the shared record handlers,
    // with entry_table()'s column rules.
    router.add("POST", "/memory", Access::Tenant,
               [](const http::Request& r, Context& ctx) { return create_record(kind(), r, ctx); });
    router.add("GET", "/memory/events", Access::Tenant, list_events);
    router.add("POST", "/memory/events", Access::Tenant, append_event);
    router.add_deferred("POST", "/memory/compact", Access::Tenant, compact);
    router.add("GET", "/memory/{id}", Access::Tenant,
               [](const http::Request& r, Context& ctx) { return get_record(kind(), r, ctx); });
    router.add("PUT", "/memory/{id}", Access::Tenant,
               [](const http::Request& r, Context& ctx) { return update_record(kind(), r, ctx); });
    router.add("DELETE", "/memory/{id}", Access::Tenant,
               [](const http::Request& r, Context& ctx) { return delete_record(kind(), r, ctx); });
}

} // namespace zenlark::areas
