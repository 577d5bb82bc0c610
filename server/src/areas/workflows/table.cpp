/*
 * Describes the workflows table to the generic store layer and reads workflow rows back in the
 * forms the engine and routes use. table() lists each column with its body member, whether the
 * member is needed, and its check. find_workflow turns a row into a Workflow, tolerating a config
 * that is not an object and step members that are missing or not text. stored_slug and slug_taken
 * query the slug column directly, always scoped by tenant.
 */
#include "areas/workflows/table.hpp"

#include "areas/approvals/channels.hpp"

namespace zenlark::areas::workflows {

using json = nlohmann::json;
using store::ColumnType;
using store::Need;

namespace {
// These are the only values store::one_of accepts for pattern and status.
const std::vector<std::string> patterns = {"sequential", "parallel", "qa_loop"};
const std::vector<std::string> statuses = {"active", "paused"};

// Each member one input key described by an object (type, required, placeholder).
std::optional<std::string> check_input_schema(const std::string& member, const json& value) {
    // The value must pass the plain object check first; only then must each key's value be an
    // object, so {"topic": "x"} fails with a message naming member.topic. What the inner objects
    // contain is not checked here.
    if (auto failure = store::check_any_object(member, value))
        return failure;
    for (const auto& [key, item] : value.items())
        if (!item.is_object())
            return member + "." + key + " must be an object";
    return std::nullopt;
}

std::string text_or_empty(const json& step, const char* member) {
    auto it = step.find(member);
    // Missing, null and non-string members all read as empty text, so a step stored without a
    // model preference reaches the engine as "" and not as an error.
    return it != step.end() && it->is_string() ? it->get<std::string>() : "";
}
} // namespace

// `steps` has no body member: the routes check it against the tenant's skills
// and store it in its delivered form.
const store::TableSpec& table() {
    // A function-local static is built once, on the first call, and C++ makes that first
    // initialization thread-safe. Columns given without a body member name (id, tenant_id, steps,
    // the timestamps) take nothing from the request body through this spec.
    static const store::TableSpec spec{
        "workflows",
        {{"id", ColumnType::Text},
         {"tenant_id", ColumnType::Text},
         {"slug", ColumnType::Text, "slug", Need::Required, store::slug()},
         {"name", ColumnType::Text, "name", Need::Required, store::text(1, 255)},
         {"description", ColumnType::Text, "description", Need::Nullable, store::text(0, 2000)},
         {"pattern", ColumnType::Text, "pattern", Need::Required, store::one_of(patterns)},
         {"status", ColumnType::Text, "status", Need::Optional, store::one_of(statuses)},
         {"steps", ColumnType::Json},
         {"config", ColumnType::JsonText, "config", Need::Optional,
          store::json_value(store::check_any_object)},
         {"input_schema", ColumnType::JsonText, "inputSchema", Need::Optional,
          store::json_value(check_input_schema)},
         {"channels", ColumnType::JsonText, "channels", Need::Optional,
          store::json_value(approvals::check_channels)},
         {"created_at", ColumnType::Text},
         {"updated_at", ColumnType::Text}}};
    return spec;
}

std::optional<Workflow> find_workflow(store::Database& db, const std::string& tenant_id,
                                      const std::string& id) {
    auto record = store::find_record(db, table(), tenant_id, id);
    if (!record)
        return std::nullopt;
    // config is stored as JSON text. Parsing with exceptions turned off yields a discarded value
    // for bad text instead of throwing, and the check below replaces that value, or any other
    // non-object, with {}.
    Workflow workflow{(*record)["name"],
                      (*record)["pattern"],
                      json::parse((*record)["config"].get<std::string>(), nullptr, false),
                      {}};
    if (!workflow.config.is_object())
        workflow.config = json::object();
    // A steps column that is not an array gives a workflow with no steps; otherwise the steps keep
    // their stored order.
    if ((*record)["steps"].is_array())
        for (const auto& step : (*record)["steps"])
            workflow.steps.push_back({text_or_empty(step, "id"), text_or_empty(step, "name"),
                                      text_or_empty(step, "skill_id"),
                                      text_or_empty(step, "input_template"),
                                      text_or_empty(step, "model_preference")});
    return workflow;
}

std::optional<std::string> stored_slug(store::Database& db, const std::string& tenant_id,
                                       const std::string& id) {
    auto stmt = db.prepare("SELECT slug FROM workflows WHERE tenant_id = ? AND id = ?");
    stmt.bind(1, tenant_id).bind(2, id);
    // No row covers both a missing id and an id that belongs to another tenant.
    if (!stmt.step())
        return std::nullopt;
    return stmt.text(0);
}

bool slug_taken(store::Database& db, const std::string& tenant_id, const std::string& slug) {
    auto stmt = db.prepare("SELECT 1 FROM workflows WHERE tenant_id = ? AND slug = ?");
    stmt.bind(1, tenant_id).bind(2, slug);
    // step() is true as soon as one row exists. The lookup is scoped to the tenant, so another
    // tenant's identical slug does not count as taken here.
    return stmt.step();
}

} // namespace zenlark::areas::workflows
