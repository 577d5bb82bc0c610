#include "api/record_routes.hpp"
#include "areas/automations/table.hpp"
#include "areas/runs/table.hpp"
#include "runner/run_reply.hpp"

namespace zenlark::areas {

using namespace api;

namespace {

const RecordKind& kind() {
    static const RecordKind record_kind{
        automations::table(), "Automation",
        [](store::Database& db, const std::string& tenant_id, const std::string& id) {
            runs::delete_of_parent(db, tenant_id, "automation", id);
        }};
    return record_kind;
}

Reply run(const http::Request& request, Context& ctx) {
    auto reply =
        runner::queue_and_reply(ctx.runs, {"automation", ctx.tenant_id(), ctx.principal->user_id,
                                           request.param("id"), "manual", std::nullopt, ""});
    if (!reply)
        return not_found(kind());
    return reply;
}

} // namespace

void register_automations(Router& router) {
    register_runnable_routes(router, "/automations", kind, "automation", run);
}

} // namespace zenlark::areas
