#pragma once

#include "config.hpp"
#include "store/store.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace zenlark::runner {

enum class ParentKind { Assistant, Automation };

struct RunOrder {
    ParentKind kind = ParentKind::Assistant;
    std::string tenant_id;
    std::string user_id; // empty for runs no user started (webhooks)
    std::string parent_id;
    std::string trigger_type; // "manual", "webhook", ...
    std::optional<std::string> trigger_source;
    std::string input; // empty: the instructions alone
};

// Runs the assistant's or automation's instructions (and the input) through
// the model router, storing a run record with its status, tokens, cost,
// duration, output preview and error, the parent's last-run fields and a
// usage row for the tenant. Returns the finished run record (detail form), or
// nothing when the tenant has no such parent. Blocks for the model call.
std::optional<nlohmann::json> execute_run(store::Store& store, const Settings& settings,
                                          const RunOrder& order);

// The reply the interface reads from a run request: `status`, `outputPreview`,
// `tokens`, `cost`, `error`, plus the run's id.
nlohmann::json run_reply(const nlohmann::json& run);

// Used when a parent names no model preference: ZENLARK_RUN_MODEL, else a default.
std::string default_run_model();

} // namespace zenlark::runner
