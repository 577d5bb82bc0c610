/*
 * Serves the tenant's context layers over HTTP and builds the combined preview. Each layer route
 * pairs a LayerOwner with the shared get_layer or put_layer handler. The LayerOwner holds the
 * layer definition and the table that must hold the ref id. Each handler checks that owner record
 * inside the same store call, then reads or writes through the layers module. The preview route
 * looks up project, entity and entity type in one read and passes the gathered PreviewSources to
 * assemble_preview.
 */
#include "api/router.hpp"
#include "areas/context/layers.hpp"
#include "areas/context/preview.hpp"
#include "areas/entities/table.hpp"

namespace zenlark::areas {

using namespace api;
using json = nlohmann::json;

namespace {

// The table that must hold a layer's ref id for the tenant: an entity layer
// belongs to an entity of the tenant, a project layer to a project.
struct LayerOwner {
    // Refers to a function-local static layer, so the reference stays valid for the program's
    // life.
    const context::Layer& layer;
    const store::TableSpec* owner; // null: the institutional layer (the tenant itself)
    std::string missing;           // the 404 text when the owner is not found
};

// A null owner table means the tenant itself owns the layer and the check passes; otherwise the
// ref id must be a record of that table for this tenant, so another tenant's id reads as not
// found.
bool owner_exists(store::Database& db, const LayerOwner& owner, const std::string& tenant_id,
                  const std::string& ref_id) {
    return !owner.owner || store::find_record(db, *owner.owner, tenant_id, ref_id).has_value();
}

http::Response get_layer(const LayerOwner& owner, const http::Request& request, Context& ctx) {
    auto ref_id = request.param("id");
    std::optional<json> record;
    bool found = ctx.store.read([&](store::Database& db) {
        if (!owner_exists(db, owner, ctx.tenant_id(), ref_id))
            return false;
        record = context::read_layer(db, ctx.tenant_id(), owner.layer, ref_id);
        return true;
    });
    if (!found)
        return http::text_error(404, owner.missing);
    // An owner with no stored layer answers 200 with null, distinct from the 404 for a missing
    // owner.
    return http::json_data(record ? *record : json(nullptr));
}

http::Response put_layer(const LayerOwner& owner, const http::Request& request, Context& ctx) {
    // Body checks run before any store access: a malformed body returns the parser's response and
    // a bad section a 400, neither touching the database.
    auto parsed = http::parse_json_object(request);
    if (auto* failure = std::get_if<http::Response>(&parsed))
        return *failure;
    auto sections = context::read_layer_body(owner.layer, std::get<json>(parsed));
    if (auto* failure = std::get_if<std::string>(&sections))
        return http::text_error(400, *failure);
    auto ref_id = request.param("id");
    // The existence check, the merge-write and the read-back share one write call, so the answer
    // is the row just written, with its new updated_at.
    auto record = ctx.store.write([&](store::Database& db) -> std::optional<json> {
        if (!owner_exists(db, owner, ctx.tenant_id(), ref_id))
            return std::nullopt;
        // sections holds the JSON object here, since the text alternative returned 400 above.
        context::write_layer(db, ctx.tenant_id(), owner.layer, ref_id, std::get<json>(sections));
        return context::read_layer(db, ctx.tenant_id(), owner.layer, ref_id);
    });
    return record ? http::json_data(*record) : http::text_error(404, owner.missing);
}

const LayerOwner& institutional() {
    // The empty not-found text is never sent, because owner_exists always succeeds for a null
    // table.
    static const LayerOwner owner{context::institutional_layer(), nullptr, ""};
    return owner;
}
const LayerOwner& entity() {
    static const LayerOwner owner{context::entity_layer(), &entities::entity_table(),
                                  "Entity not found"};
    return owner;
}
const LayerOwner& project() {
    static const LayerOwner owner{context::project_layer(), &entities::project_table(),
                                  "Project not found"};
    return owner;
}

// A project alone binds its entity too; a project of another entity than
// the one named is not found.
http::Response preview(const http::Request& request, Context& ctx) {
    auto entity_id = request.query_value("entityId");
    auto project_id = request.query_value("projectId");
    const auto& tenant = ctx.tenant_id();
    std::optional<std::string> missing;
    auto sources = ctx.store.read([&](store::Database& db) {
        context::PreviewSources found;
        // The institutional layer is always read, with an empty ref id, whichever ids were asked
        // for.
        found.institutional = context::read_layer(db, tenant, context::institutional_layer(), "");
        if (!project_id.empty()) {
            found.project = store::find_record(db, entities::project_table(), tenant, project_id);
            // When both ids are given they must agree: projectId p1 of entity e2 asked with
            // entityId e1 gives 404 "Project not found" rather than a preview of e2.
            if (!found.project ||
                (!entity_id.empty() && (*found.project)["entity_id"] != entity_id)) {
                missing = "Project not found";
                // Returning early leaves found partly filled; the missing flag makes the caller
                // discard it.
                return found;
            }
            // The project's entity replaces entityId, so a project alone also brings its entity's
            // section.
            entity_id = (*found.project)["entity_id"].get<std::string>();
            found.project_layer =
                context::read_layer(db, tenant, context::project_layer(), project_id);
        }
        if (!entity_id.empty()) {
            found.entity = store::find_record(db, entities::entity_table(), tenant, entity_id);
            if (!found.entity) {
                missing = "Entity not found";
                return found;
            }
            auto slug = (*found.entity)["entity_type"].get<std::string>();
            // The type is looked up by slug within the tenant; an unknown slug falls back to the
            // slug as label and an empty schema, so fields then show their raw keys.
            auto types =
                store::list_records(db, entities::type_table(), tenant, "slug = ?", {slug});
            found.entity_type_label =
                types.empty() ? slug : types[0]["label_singular"].get<std::string>();
            found.entity_schema = types.empty() ? json::object() : types[0]["schema"];
            found.entity_layer =
                context::read_layer(db, tenant, context::entity_layer(), entity_id);
        }
        return found;
    });
    // missing is set inside the read callback and checked only after it returns.
    if (missing)
        return http::text_error(404, *missing);
    return http::json_data(context::assemble_preview(sources));
}

} // namespace

// The institutional routes carry no id, as the tenant itself owns that layer; entity and project
// routes take the owner's id from the path.
void register_context(Router& router) {
    router.add(
        "GET", "/context/institutional", Access::Tenant,
        [](const http::Request& r, Context& ctx) { return get_layer(institutional(), r, ctx); });
    router.add(
        "PUT", "/context/institutional", Access::Tenant,
        [](const http::Request& r, Context& ctx) { return put_layer(institutional(), r, ctx); });
    router.add("GET", "/context/entity/{id}", Access::Tenant,
               [](const http::Request& r, Context& ctx) { return get_layer(entity(), r, ctx); });
    router.add("PUT", "/context/entity/{id}", Access::Tenant,
               [](const http::Request& r, Context& ctx) { return put_layer(entity(), r, ctx); });
    router.add("GET", "/context/project/{id}", Access::Tenant,
               [](const http::Request& r, Context& ctx) { return get_layer(project(), r, ctx); });
    router.add("PUT", "/context/project/{id}", Access::Tenant,
               [](const http::Request& r, Context& ctx) { return put_layer(project(), r, ctx); });
    router.add("GET", "/context/preview", Access::Tenant, preview);
}

} // namespace zenlark::areas
