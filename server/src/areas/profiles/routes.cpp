/*
 * HTTP routes for workspace profiles. Listing and single reads go through the shared record
 * routes. Create and update share `write`, which checks the body before opening the store write,
 * then keeps slugs unique per tenant and at most one default inside that write. Delete first
 * clears any user's current choice of the profile. The `/me/current` routes read and set the
 * calling user's current profile and overrides.
 */
#include "api/record_routes.hpp"
#include "areas/profiles/table.hpp"

namespace zenlark::areas {

using namespace api;
using json = nlohmann::json;

namespace {

// Built once; used for listing and for the not-found response text.
const RecordKind& kind() {
    static const RecordKind profiles{profiles::table(), "Workspace profile"};
    return profiles;
}

// The write transaction's result: a refusal, or the stored record to return.
struct Written {
    std::optional<json> record;
    std::optional<http::Response> refusal;
};

// Create (no id) or update (the {id} of the path): a slug names one profile
// of the tenant, and a profile made the default stops the others being it.
http::Response write(const http::Request& request, Context& ctx, BodyKind body_kind) {
    auto parsed = http::parse_json_object(request);
    if (auto* failure = std::get_if<http::Response>(&parsed))
        return *failure;
    const auto& body = std::get<json>(parsed);
    // Members are checked against the columns before the transaction opens, so a malformed body
    // never takes the write lock.
    auto values = read_members(body, profiles::table().columns, body_kind);
    if (auto* failure = std::get_if<http::Response>(&values))
        return *failure;
    const auto& columns = std::get<std::vector<store::ColumnValue>>(values);
    auto id = request.param("id");
    // The slug check, the write and the default reset share one transaction, so no other write can
    // take the slug between the check and the insert.
    auto written = ctx.store.write([&](store::Database& db) -> Written {
        // Only runs when the body carries a slug; on update the profile's own id is excluded, so
        // keeping its slug is not a conflict.
        if (body.contains("slug") &&
            profiles::slug_taken(db, ctx.tenant_id(), body["slug"].get<std::string>(), id))
            return {std::nullopt,
                    http::text_error(409, "slug is already used by another workspace profile")};
        // On create the new id replaces `id`, so the default reset and the re-read below use it.
        if (body_kind == BodyKind::Create)
            id = store::insert_record(db, profiles::table(), ctx.tenant_id(), columns);
        else if (!store::update_record(db, profiles::table(), ctx.tenant_id(), id, columns))
            return {std::nullopt, not_found(kind())};
        // Runs after the write so the profile just written keeps the default and every other
        // profile of the tenant loses it.
        if (body.value("isDefault", false))
            profiles::clear_other_defaults(db, ctx.tenant_id(), id);
        // Re-read so the response shows the stored form of the record.
        return {store::find_record(db, profiles::table(), ctx.tenant_id(), id), std::nullopt};
    });
    if (written.refusal)
        return *written.refusal;
    return http::json_data(*written.record, body_kind == BodyKind::Create ? 201 : 200);
}

http::Response remove(const http::Request& request, Context& ctx) {
    auto id = request.param("id");
    // `forget_profile` runs in the same transaction as the delete, so no user is left pointing at
    // a removed profile.
    auto removed = ctx.store.write([&](store::Database& db) {
        profiles::forget_profile(db, ctx.tenant_id(), id);
        return store::delete_record(db, profiles::table(), ctx.tenant_id(), id);
    });
    if (!removed)
        return not_found(kind());
    return http::json_data({{"id", id}, {"deleted", true}});
}

http::Response get_current(const http::Request&, Context& ctx) {
    return http::json_data(ctx.store.read([&](store::Database& db) {
        return profiles::current(db, ctx.tenant_id(), ctx.principal->user_id);
    }));
}

// {"profileId": id or null, "overrides": object (optional)}; null clears it.
http::Response put_current(const http::Request& request, Context& ctx) {
    auto parsed = http::parse_json_object(request);
    if (auto* failure = std::get_if<http::Response>(&parsed))
        return *failure;
    const auto& body = std::get<json>(parsed);
    if (!body.contains("profileId") ||
        !(body["profileId"].is_string() || body["profileId"].is_null()))
        return http::text_error(400, "profileId must be a profile id or null");
    // An absent or explicitly null `overrides` both become an empty object; any other non-object
    // is refused.
    auto overrides = body.value("overrides", json::object());
    if (overrides.is_null())
        overrides = json::object();
    if (!overrides.is_object())
        return http::text_error(400, "overrides must be an object");
    const auto& user = ctx.principal->user_id;
    auto record = ctx.store.write([&](store::Database& db) -> std::optional<json> {
        // Clearing deletes the user's row, so any overrides given are ignored.
        if (body["profileId"].is_null()) {
            profiles::clear_current(db, ctx.tenant_id(), user);
        } else {
            auto id = body["profileId"].get<std::string>();
            // An id that is not a profile of this tenant ends with 404 before anything is written.
            if (!store::find_record(db, profiles::table(), ctx.tenant_id(), id))
                return std::nullopt;
            profiles::set_current(db, ctx.tenant_id(), user, id, overrides);
        }
        // Returns the same shape as the GET route, read back after the change.
        return profiles::current(db, ctx.tenant_id(), user);
    });
    return record ? http::json_data(*record) : not_found(kind());
}

} // namespace

void register_profiles(Router& router) {
    router.add("GET", "/workspace-profiles", Access::Tenant,
               [](const http::Request&, Context& ctx) { return list_records(kind(), ctx); });
    router.add(
        "POST", "/workspace-profiles", Access::Tenant,
        [](const http::Request& r, Context& ctx) { return write(r, ctx, BodyKind::Create); });
    router.add("GET", "/workspace-profiles/me/current", Access::Tenant, get_current);
    router.add("PUT", "/workspace-profiles/me/current", Access::Tenant, put_current);
    router.add("GET", "/workspace-profiles/{id}", Access::Tenant,
               [](const http::Request& r, Context& ctx) { return get_record(kind(), r, ctx); });
    router.add(
        "PUT", "/workspace-profiles/{id}", Access::Tenant,
        [](const http::Request& r, Context& ctx) { return write(r, ctx, BodyKind::Update); });
    router.add("DELETE", "/workspace-profiles/{id}", Access::Tenant, remove);
}

} // namespace zenlark::areas
