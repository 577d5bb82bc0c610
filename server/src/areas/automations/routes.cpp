/*
 * Registers the automation record routes with a manual-run endpoint. Deleting an automation also
 * deletes its runs.
 */
#include "api/record_routes.hpp"
#include "areas/automations/table.hpp"
#include "areas/runs/table.hpp"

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
    // A manual automation run always starts with empty input.
    return run_manually(kind(), "automation", request, ctx, "");
}

} // namespace

void register_automations(Router& router) {
    register_runnable_routes(router, "/automations", kind, "automation", run);
}

} // namespace zenlark::areas
