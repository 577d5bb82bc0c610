#include "api/record_routes.hpp"
#include "areas/automations/table.hpp"
#include "runner/runs.hpp"
#include "store/runs.hpp"

namespace zenlark::areas {

using namespace api;

namespace {

const RecordKind& kind() {
    static const RecordKind record_kind{
        automations::table(), "Automation",
        [](store::Database& db, const std::string& tenant_id, const std::string& id) {
            store::delete_runs(db, tenant_id, "automation", id);
        }};
    return record_kind;
}

http::Response run(const http::Request& request, Context& ctx) {
    auto run = runner::execute_run(ctx.store, ctx.settings,
                                   {runner::ParentKind::Automation, ctx.tenant_id(),
                                    ctx.principal->user_id, request.param("id"), "manual",
                                    std::nullopt, ""});
    if (!run)
        return not_found(kind());
    return http::json_data(runner::run_reply(*run));
}

} // namespace

void register_automations(Router& router) {
    register_runnable_routes(router, "/automations", kind, "automation", run);
}

} // namespace zenlark::areas
