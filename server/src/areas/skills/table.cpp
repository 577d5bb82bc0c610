/*
 * Defines the rules of the skills and skill_versions tables, with extra checks for the JSON
 * members parameters and exampleInputs, and the queries the skill routes use. Each query here is
 * limited to one tenant by its tenant id. add_skill_version numbers versions per skill from the
 * current highest, skill_detail picks the newest by relying on the "version DESC" order of
 * version_table, and create_simple_skill joins make_slug, slug_taken, the insert and a first
 * version into one call, as the Markdown import uses it.
 */
#include "areas/skills/table.hpp"

#include "util/crypto.hpp"

namespace zenlark::areas::skills {

using json = nlohmann::json;
using store::ColumnType;
using store::Database;
using store::Need;

namespace {
// Returns the error text for the first member out of range, or nothing; missing members are
// skipped and other members are not checked.
std::optional<std::string> check_parameters(const std::string& member, const json& value) {
    if (!value.is_object())
        return member + " must be an object";
    struct Range {
        const char* name;
        double min, max;
        bool integer;
    };
    for (const auto& range : {Range{"temperature", 0, 2, false},
                              Range{"maxTokens", 1, 200000, true}, Range{"topP", 0, 1, false}}) {
        if (!value.contains(range.name))
            continue;
        const auto& number = value[range.name];
        // For example temperature 2.5 fails the range, and maxTokens 1.5 fails the integer test
        // although it lies within 1 to 200000; 3.0 is also not an integer here.
        if (!number.is_number() || (range.integer && !number.is_number_integer()) ||
            number.get<double>() < range.min || number.get<double>() > range.max)
            return member + "." + range.name + " must be a number from " + json(range.min).dump() +
                   " to " + json(range.max).dump();
    }
    return std::nullopt;
}

// Each entry needs text title and input, and expectedOutput may be missing but must be text when
// present; errors read like "exampleInputs[2].title must be text".
std::optional<std::string> check_example_inputs(const std::string& member, const json& value) {
    if (!value.is_array())
        return member + " must be an array";
    for (size_t i = 0; i < value.size(); ++i) {
        auto path = member + "[" + std::to_string(i) + "]";
        const auto& example = value[i];
        if (!example.is_object())
            return path + " must be an object";
        for (auto field : {"title", "input"})
            if (!example.contains(field) || !example[field].is_string())
                return path + "." + field + " must be text";
        if (example.contains("expectedOutput") && !example["expectedOutput"].is_string())
            return path + ".expectedOutput must be text";
    }
    return std::nullopt;
}
} // namespace

const store::TableSpec& skill_table() {
    // Entries with only a column name and type carry no body member or rule; status and
    // published_at are written by the publish route.
    static const store::TableSpec spec{
        "skills",
        {{"id", ColumnType::Text},
         {"tenant_id", ColumnType::Text},
         {"name", ColumnType::Text, "name", Need::Required, store::text(1, 255)},
         {"slug", ColumnType::Text, "slug", Need::Required, store::slug()},
         {"description", ColumnType::Text, "description", Need::Nullable, store::text(0, 2000)},
         {"icon", ColumnType::Text, "icon", Need::Nullable, store::text(0, 50)},
         {"category", ColumnType::Text, "category", Need::Nullable, store::text(0, 100)},
         {"visibility", ColumnType::Text, "visibility", Need::Optional,
          store::one_of({"team", "private", "public"})},
         {"status", ColumnType::Text},
         {"published_at", ColumnType::Text},
         {"created_at", ColumnType::Text},
         {"updated_at", ColumnType::Text}}};
    return spec;
}

// The interface reads only system_prompt and model_tier of a version, so the
// JSON members are answered as JSON.
const store::TableSpec& version_table() {
    // The "version DESC" order makes version lists newest first, which skill_detail depends on.
    static const store::TableSpec spec{
        "skill_versions",
        {{"id", ColumnType::Text},
         {"skill_id", ColumnType::Text},
         {"version", ColumnType::Integer},
         {"system_prompt", ColumnType::Text, "systemPrompt", Need::Required, store::text(1, 50000)},
         {"user_prompt_template", ColumnType::Text, "userPromptTemplate", Need::Nullable,
          store::text(0, 10000)},
         {"required_tools", ColumnType::Json, "requiredTools", Need::Optional, store::text_array()},
         {"model_preference", ColumnType::Text, "modelPreference", Need::Nullable,
          store::text(0, 100)},
         {"model_tier", ColumnType::Text, "modelTier", Need::Optional,
          store::one_of({"economy", "standard", "premium"})},
         {"parameters", ColumnType::Json, "parameters", Need::Optional,
          store::json_value(check_parameters)},
         {"example_inputs", ColumnType::Json, "exampleInputs", Need::Optional,
          store::json_value(check_example_inputs)},
         {"created_at", ColumnType::Text}},
        "version DESC"};
    return spec;
}

json add_skill_version(Database& db, const std::string& tenant_id, const std::string& skill_id,
                       const std::vector<store::ColumnValue>& values) {
    // COALESCE gives 1 when the skill has no versions yet; with versions 1 and 2 stored the next
    // is 3.
    auto next = db.prepare("SELECT COALESCE(MAX(version), 0) + 1 FROM skill_versions "
                           "WHERE tenant_id = ? AND skill_id = ?");
    next.bind(1, tenant_id).bind(2, skill_id);
    next.step();
    // The values are copied so skill_id and version, which no request body supplies, can be added.
    auto columns = values;
    columns.push_back({"skill_id", skill_id});
    columns.push_back({"version", next.integer(0)});
    auto id = store::insert_record(db, version_table(), tenant_id, columns);
    // The record was inserted just above on the same database, so it is dereferenced without a
    // check.
    return *store::find_record(db, version_table(), tenant_id, id);
}

std::optional<json> skill_detail(Database& db, const std::string& tenant_id,
                                 const std::string& skill_id) {
    auto skill = store::find_record(db, skill_table(), tenant_id, skill_id);
    if (!skill)
        return std::nullopt;
    auto versions = list_versions(db, tenant_id, skill_id);
    (*skill)["latestVersion"] = versions.empty() ? json(nullptr) : versions[0];
    return skill;
}

json list_versions(Database& db, const std::string& tenant_id, const std::string& skill_id) {
    return store::list_records(db, version_table(), tenant_id, "skill_id = ?", {skill_id});
}

void delete_versions(Database& db, const std::string& tenant_id, const std::string& skill_id) {
    db.prepare("DELETE FROM skill_versions WHERE tenant_id = ? AND skill_id = ?")
        .bind(1, tenant_id)
        .bind(2, skill_id)
        .run();
}

bool slug_taken(Database& db, const std::string& tenant_id, const std::string& slug,
                const std::string& except_id) {
    // With the default empty except_id, "id != ?" matches every row, so creating a skill checks
    // against all its tenant's skills.
    auto stmt = db.prepare("SELECT 1 FROM skills WHERE tenant_id = ? AND slug = ? AND id != ?");
    stmt.bind(1, tenant_id).bind(2, slug).bind(3, except_id);
    return stmt.step();
}

std::string make_slug(const std::string& name) {
    std::string slug;
    bool in_gap = false;
    // Each byte is lowered on its own, so every byte of a non-ASCII letter falls into a gap.
    for (unsigned char c : name) {
        char lower = static_cast<char>(std::tolower(c));
        // For "Hello, World!" this builds "hello-world-"; the comma and space make one "-" and the
        // "!" another, and the suffix then adds a second "-", giving "hello-world--" plus four
        // random characters.
        if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9')) {
            slug += lower;
            in_gap = false;
        } else if (!in_gap) {
            slug += '-';
            in_gap = true;
        }
    }
    // The cut comes before the suffix, so a slug is at most 55 characters.
    if (slug.size() > 50)
        slug.resize(50);
    return slug + "-" + util::random_from("0123456789abcdefghijklmnopqrstuvwxyz", 4);
}

json create_simple_skill(Database& db, const std::string& tenant_id, const std::string& name,
                         const std::string& description, const std::string& category,
                         const std::string& system_prompt) {
    auto slug = make_slug(name);
    // A taken slug is redrawn with a fresh random suffix until one is free.
    while (slug_taken(db, tenant_id, slug))
        slug = make_slug(name);
    auto id = store::insert_record(
        db, skill_table(), tenant_id,
        {{"name", name}, {"slug", slug}, {"description", description}, {"category", category}});
    // The prompt goes in under its column name, system_prompt, since these are column values and
    // not request members.
    add_skill_version(db, tenant_id, id, {{"system_prompt", system_prompt}});
    return *skill_detail(db, tenant_id, id);
}

} // namespace zenlark::areas::skills
