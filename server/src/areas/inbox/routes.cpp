/*
 * Registers the inbox routes. Each one passes both the tenant and the calling user's id to the
 * inbox queries, so a user is served only their own messages. Listing only reads. Opening and
 * archiving go through ctx.store.write because both change a message's stored state.
 */
#include "api/router.hpp"
#include "areas/inbox/table.hpp"

namespace zenlark::areas {

using namespace api;

namespace {

// This dereferences ctx.principal without a check. It is used only by the Access::Tenant routes
// below.
const std::string& user_id(const Context& ctx) {
    return ctx.principal->user_id;
}

http::Response list(const http::Request& request, Context& ctx) {
    auto search = request.query_value("search");
    // Only the exact text "true" selects archived messages. Any other value, or no value, gives
    // false.
    bool archived = request.query_value("archived") == "true";
    return http::json_data(ctx.store.read([&](store::Database& db) {
        return inbox::list_messages(db, ctx.tenant_id(), user_id(ctx), search, archived);
    }));
}

// Opening a message is reading it: the detail marks it read.
http::Response detail(const http::Request& request, Context& ctx) {
    auto record = ctx.store.write([&](store::Database& db) {
        return inbox::open_message(db, ctx.tenant_id(), user_id(ctx), request.param("id"));
    });
    return record ? http::json_data(*record) : http::text_error(404, "Message not found");
}

// Returns a handler that keeps the flag by value, so archive and unarchive share one body.
Handler archive_to(bool archived) {
    return [archived](const http::Request& request, Context& ctx) {
        bool found = ctx.store.write([&](store::Database& db) {
            return inbox::set_archived(db, ctx.tenant_id(), user_id(ctx), request.param("id"),
                                       archived);
        });
        // The response echoes the id and the new state, with is_archived given as 1 or 0.
        return found ? http::json_data(
                           {{"id", request.param("id")}, {"is_archived", archived ? 1 : 0}})
                     : http::text_error(404, "Message not found");
    };
}

} // namespace

void register_inbox(Router& router) {
    router.add("GET", "/inbox", Access::Tenant, list);
    router.add("GET", "/inbox/{id}", Access::Tenant, detail);
    router.add("PUT", "/inbox/{id}/archive", Access::Tenant, archive_to(true));
    router.add("PUT", "/inbox/{id}/unarchive", Access::Tenant, archive_to(false));
}

} // namespace zenlark::areas
