#pragma once

#include "api/body.hpp"
#include "api/router.hpp"
#include "runner/run_reply.hpp"
#include "store/records.hpp"

#include <functional>

namespace zenlark::api {

// Request handling shared by the areas whose resource is one tenant-scoped
// table (skills, assistants, automations, tools): bodies are checked against
// the table's definition and records are answered as it reads them.
struct RecordKind {
    const store::TableSpec& table;
    std::string noun; // "Skill", "Assistant", ... for texts such as "Skill not found"
    // Removes rows that belong to a record being deleted, in the same transaction.
    std::function<void(store::Database&, const std::string& tenant_id, const std::string& id)>
        on_delete = {};
    // When set, a create records the caller's user id in this column (not a
    // member of the record): the owner whose mail an e-mail assistant reads.
    std::string owner_column = {};
    // Adds members computed from other tables to a record as it is answered.
    std::function<void(store::Database&, const std::string& tenant_id, nlohmann::json& record)>
        annotate = {};
};

http::Response not_found(const RecordKind& kind);

http::Response list_records(const RecordKind& kind, Context& ctx);
http::Response get_record(const RecordKind& kind, const http::Request& request, Context& ctx);
http::Response create_record(const RecordKind& kind, const http::Request& request, Context& ctx);
http::Response update_record(const RecordKind& kind, const http::Request& request, Context& ctx);
http::Response delete_record(const RecordKind& kind, const http::Request& request, Context& ctx);
// Sets `status` (activate, pause) and answers the record.
http::Response set_status(const RecordKind& kind, const http::Request& request, Context& ctx,
                          const std::string& status);

// The runs of one record (newest first), and one run of it by {runId}.
http::Response list_runs(const RecordKind& kind, const std::string& parent_kind,
                         const http::Request& request, Context& ctx);
http::Response get_run(const RecordKind& kind, const std::string& parent_kind,
                       const http::Request& request, Context& ctx);

// Queues a run started by the caller (trigger "manual", its source the
// caller's e-mail address) and answers with its outcome, or with status
// "running" once the Gateway's reply wait has passed.
Reply run_manually(const RecordKind& kind, const std::string& parent_kind,
                   const http::Request& request, Context& ctx, std::string input,
                   const runner::RunReplyShape& shape = runner::run_reply);

// The routes the runnable areas (assistants, automations) share under `base`:
// create/read/update/delete, activate, pause, run, the runs and one run.
// `kind` is called per request, so it may hand out a function-local static.
void register_runnable_routes(Router& router, const std::string& base, const RecordKind& (*kind)(),
                              const std::string& parent_kind, DeferredHandler run);

} // namespace zenlark::api
