#pragma once

#include "api/router.hpp"
#include "api/schema.hpp"
#include "store/records.hpp"

#include <functional>

namespace zenlark::api {

// Request handling shared by the library groups (skills, assistants,
// automations, tools): each is a tenant-scoped table plus a body schema.
struct LibraryKind {
    const store::TableSpec& spec;
    std::string noun; // "Skill", "Assistant", ... for texts such as "Skill not found"
    std::function<void(BodyReader&)> schema;
    // Removes rows that belong to a record being deleted, in the same transaction.
    std::function<void(store::Database&, const std::string& tenant_id, const std::string& id)>
        on_delete = {};
};

http::Response not_found(const LibraryKind& kind);

// Parses the body and runs the schema; a failure is the 400 to answer.
std::variant<BodyReader, http::Response> read_body(const http::Request& request, BodyKind body_kind,
                                                   const LibraryKind& kind, nlohmann::json& holder);

http::Response list_records(const LibraryKind& kind, Context& ctx);
http::Response get_record(const LibraryKind& kind, const http::Request& request, Context& ctx);
http::Response create_record(const LibraryKind& kind, const http::Request& request, Context& ctx,
                             std::vector<store::ColumnValue> extra = {});
http::Response update_record(const LibraryKind& kind, const http::Request& request, Context& ctx);
http::Response delete_record(const LibraryKind& kind, const http::Request& request, Context& ctx);
// Sets `status` (activate, pause) and answers the record.
http::Response set_status(const LibraryKind& kind, const http::Request& request, Context& ctx,
                          const std::string& status);

// The tools table (defined with the tools group), for catalogue installs.
const store::TableSpec& tool_table();

// The runs of one record (newest first), and one run of it by {runId}.
http::Response list_runs(const LibraryKind& kind, const std::string& parent_kind,
                         const http::Request& request, Context& ctx);
http::Response get_run(const LibraryKind& kind, const std::string& parent_kind,
                       const http::Request& request, Context& ctx);

// The routes the runnable groups (assistants, automations) share under `base`:
// create/read/update/delete, activate, pause, run, the runs and one run.
// `kind` is called per request, so it may hand out a function-local static.
void register_runnable_routes(Router& router, const std::string& base, const LibraryKind& (*kind)(),
                              const std::string& parent_kind, Handler run);

} // namespace zenlark::api
