/*
 * Registers the tenant's HTTP routes for entity types, entities and each entity's projects. Each
 * write handler first parses the body and runs read_members over the TableSpec's columns. It then
 * does its lookups and its insert or update inside a single ctx.store.write callback, so a check
 * and the write that depends on it see the same state. A missing row becomes a 404 and a taken
 * slug a 409. write_entity serves both POST and PUT. DELETE archives the entity through set_status
 * instead of removing it.
 */
#include "api/record_routes.hpp"
#include "areas/entities/fields.hpp"
#include "areas/entities/table.hpp"

namespace zenlark::areas {

using namespace api;
using json = nlohmann::json;

namespace {

// Built once, on the first call, as a function-local static. It pairs the entity table with the
// "Entity" label that get_record, set_status and not_found use.
const RecordKind& entity_kind() {
    static const RecordKind kind{entities::entity_table(), "Entity"};
    return kind;
}

http::Response list_types(const http::Request&, Context& ctx) {
    return http::json_data(ctx.store.read([&](store::Database& db) {
        return store::list_records(db, entities::type_table(), ctx.tenant_id());
    }));
}

// The slug check and the insert happen in the same write callback, so no other write can take the
// slug between them.
http::Response create_type(const http::Request& request, Context& ctx) {
    auto parsed = http::parse_json_object(request);
    if (auto* failure = std::get_if<http::Response>(&parsed))
        return *failure;
    const auto& body = std::get<json>(parsed);
    // body["slug"] is read below as text, which assumes read_members has already turned away
    // create bodies without a valid slug.
    auto values = read_members(body, entities::type_table().columns, BodyKind::Create);
    if (auto* failure = std::get_if<http::Response>(&values))
        return *failure;
    // The callback returns nullopt only when the slug is taken, and that becomes the 409 below.
    auto record = ctx.store.write([&](store::Database& db) -> std::optional<json> {
        if (entities::type_slug_taken(db, ctx.tenant_id(), body["slug"].get<std::string>()))
            return std::nullopt;
        auto id = store::insert_record(db, entities::type_table(), ctx.tenant_id(),
                                       std::get<std::vector<store::ColumnValue>>(values));
        return store::find_record(db, entities::type_table(), ctx.tenant_id(), id);
    });
    return record ? http::json_data(*record, 201)
                  : http::text_error(409, "slug is already used by another entity type");
}

http::Response list(const http::Request& request, Context& ctx) {
    // An empty status means no status filter. Any other value must be active or archived.
    auto status = request.query_value("status");
    if (!status.empty() && status != "active" && status != "archived")
        return http::text_error(400, "status must be one of active, archived");
    // page defaults to 1 and must lie between 1 and 1000000. perPage defaults to 50 and must lie
    // between 1 and 200. The offset is computed later in 64 bits, so page 1000000 with perPage 200
    // gives 199999800.
    auto page = query_number(request, "page", 1, 1, 1000000);
    if (auto* failure = std::get_if<http::Response>(&page))
        return *failure;
    auto per_page = query_number(request, "perPage", 50, 1, 200);
    if (auto* failure = std::get_if<http::Response>(&per_page))
        return *failure;
    // The type query is passed on unchecked, and an empty one lists every type.
    entities::EntityFilter filter{request.query_value("type"), status, std::get<int>(page),
                                  std::get<int>(per_page)};
    return http::json_data(ctx.store.read(
        [&](store::Database& db) { return entities::list_entities(db, ctx.tenant_id(), filter); }));
}

// Result of the write callback. When refusal is set, the write was turned down and that response
// is returned; otherwise record holds the row as read back after the write.
struct EntityWrite {
    std::optional<json> record;
    std::optional<http::Response> refusal;
};

// Fields are checked against the schema of the type the body names, else the
// stored entity's, inside the write, so check and write see the same type.
http::Response write_entity(const http::Request& request, Context& ctx, BodyKind kind) {
    // The body is parsed and its members checked before the write starts. Only the checks that
    // need stored data run inside it.
    auto parsed = http::parse_json_object(request);
    if (auto* failure = std::get_if<http::Response>(&parsed))
        return *failure;
    const auto& body = std::get<json>(parsed);
    auto values = read_members(body, entities::entity_table().columns, kind);
    if (auto* failure = std::get_if<http::Response>(&values))
        return *failure;
    // A copy is taken so the create path can replace its fields column.
    auto columns = std::get<std::vector<store::ColumnValue>>(values);
    auto result = ctx.store.write([&](store::Database& db) -> EntityWrite {
        const auto& table = entities::entity_table();
        std::optional<json> stored;
        // An update loads the stored row first, so an unknown id gets a 404 before any schema
        // lookup.
        if (kind == BodyKind::Update) {
            stored = store::find_record(db, table, ctx.tenant_id(), request.param("id"));
            if (!stored)
                return {std::nullopt, not_found(entity_kind())};
        }
        // The body's entityType wins whenever it is sent. Otherwise the stored row's type is used,
        // which covers updates that do not change the type.
        auto type = body.contains("entityType") ? body["entityType"].get<std::string>()
                                                : (*stored)["entity_type"].get<std::string>();
        // An unknown type slug for this tenant gives nullopt here and is refused with a 400.
        auto schema = entities::type_schema(db, ctx.tenant_id(), type);
        if (!schema)
            return {std::nullopt, http::text_error(400, "entityType names no entity type of "
                                                        "this tenant")};
        // Absent fields are checked as an empty object, which always passes. On an update this
        // means the stored fields are not re-checked against the schema.
        auto fields = body.contains("fields") ? body["fields"] : json::object();
        if (auto failure = entities::check_fields(fields, *schema))
            return {std::nullopt, http::text_error(400, *failure)};
        if (kind == BodyKind::Create) {
            // read_members may already have produced a fields column. It is removed first so the
            // filled-in version is the only one.
            std::erase_if(columns, [](const auto& c) { return c.column == "fields"; });
            // Only new entities get null entries for schema keys they do not set. Updates write
            // their columns as read_members produced them.
            columns.push_back({"fields", entities::with_schema_keys(fields, *schema).dump()});
            auto id = store::insert_record(db, table, ctx.tenant_id(), columns);
            return {store::find_record(db, table, ctx.tenant_id(), id), std::nullopt};
        }
        store::update_record(db, table, ctx.tenant_id(), request.param("id"), columns);
        return {store::find_record(db, table, ctx.tenant_id(), request.param("id")), std::nullopt};
    });
    if (result.refusal)
        return *result.refusal;
    // Creating returns 201 and updating returns 200.
    return http::json_data(*result.record, kind == BodyKind::Create ? 201 : 200);
}

// Entities are archived, never deleted: their memory and projects stay.
http::Response archive(const http::Request& request, Context& ctx) {
    return set_status(entity_kind(), request, ctx, "archived");
}

// Checking that the entity exists first makes an unknown id a 404 rather than an empty list.
http::Response projects(const http::Request& request, Context& ctx) {
    auto list = ctx.store.read([&](store::Database& db) -> std::optional<json> {
        if (!store::find_record(db, entities::entity_table(), ctx.tenant_id(), request.param("id")))
            return std::nullopt;
        return entities::list_projects(db, ctx.tenant_id(), request.param("id"));
    });
    return list ? http::json_data(*list) : not_found(entity_kind());
}

http::Response create_project(const http::Request& request, Context& ctx) {
    auto parsed = http::parse_json_object(request);
    if (auto* failure = std::get_if<http::Response>(&parsed))
        return *failure;
    const auto& body = std::get<json>(parsed);
    auto values = read_members(body, entities::project_table().columns, BodyKind::Create);
    if (auto* failure = std::get_if<http::Response>(&values))
        return *failure;
    // The project spec only caps dueAt at 10 characters, so the calendar check happens here. null
    // passes this check.
    if (body.contains("dueAt") && !body["dueAt"].is_null() &&
        !entities::is_calendar_date(body["dueAt"].get<std::string>()))
        return http::text_error(400, "dueAt must be a date such as 2025-01-31");
    auto columns = std::get<std::vector<store::ColumnValue>>(values);
    // entity_id always comes from the path, because the spec has no body member for it.
    columns.push_back({"entity_id", request.param("id")});
    // The entity's existence is checked in the same write as the insert, so a project is only
    // inserted after its entity has been found in that same write.
    auto record = ctx.store.write([&](store::Database& db) -> std::optional<json> {
        if (!store::find_record(db, entities::entity_table(), ctx.tenant_id(), request.param("id")))
            return std::nullopt;
        auto id = store::insert_record(db, entities::project_table(), ctx.tenant_id(), columns);
        return store::find_record(db, entities::project_table(), ctx.tenant_id(), id);
    });
    return record ? http::json_data(*record, 201) : not_found(entity_kind());
}

} // namespace

// Every route needs Access::Tenant. DELETE on an entity goes to archive, which sets the status
// rather than removing the row.
void register_entities(Router& router) {
    router.add("GET", "/entities/types", Access::Tenant, list_types);
    router.add("POST", "/entities/types", Access::Tenant, create_type);
    router.add("GET", "/entities", Access::Tenant, list);
    router.add("POST", "/entities", Access::Tenant, [](const http::Request& r, Context& ctx) {
        return write_entity(r, ctx, BodyKind::Create);
    });
    router.add("GET", "/entities/{id}", Access::Tenant, [](const http::Request& r, Context& ctx) {
        return get_record(entity_kind(), r, ctx);
    });
    router.add("PUT", "/entities/{id}", Access::Tenant, [](const http::Request& r, Context& ctx) {
        return write_entity(r, ctx, BodyKind::Update);
    });
    router.add("DELETE", "/entities/{id}", Access::Tenant, archive);
    router.add("GET", "/entities/{id}/projects", Access::Tenant, projects);
    router.add("POST", "/entities/{id}/projects", Access::Tenant, create_project);
}

} // namespace zenlark::areas
