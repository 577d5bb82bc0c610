/*
 * Describes the entity_types, entities and projects tables as TableSpecs. Each spec lists the
 * stored columns, and for the body-writable ones it also gives the JSON member name, whether the
 * member is required, optional or nullable, and its check. Columns without a member, such as id,
 * tenant_id, the timestamps and projects' entity_id, cannot be set from a body. The queries below
 * look up a type's schema by tenant and slug, build a filtered, paged entity list, and list an
 * entity's projects.
 */
#include "areas/entities/table.hpp"

#include "areas/entities/fields.hpp"

namespace zenlark::areas::entities {

using json = nlohmann::json;
using store::ColumnType;
using store::Need;

// The views send the schema and never read it back, so it goes out as JSON;
// an entity's `fields` the interface parses from text.
const store::TableSpec& type_table() {
    // A function-local static, so the spec is built once on first use and callers can keep the
    // reference it returns.
    static const store::TableSpec spec{
        "entity_types",
        {{"id", ColumnType::Text},
         {"tenant_id", ColumnType::Text},
         {"slug", ColumnType::Text, "slug", Need::Required, store::slug()},
         {"label_singular", ColumnType::Text, "labelSingular", Need::Required, store::text(1, 100)},
         {"label_plural", ColumnType::Text, "labelPlural", Need::Required, store::text(1, 100)},
         {"icon", ColumnType::Text, "icon", Need::Nullable, store::text(0, 50)},
         {"schema", ColumnType::Json, "schema", Need::Optional, store::json_value(check_schema)},
         {"created_at", ColumnType::Text},
         {"updated_at", ColumnType::Text}}};
    return spec;
}

const store::TableSpec& entity_table() {
    // The ordering text is what list_entities puts after ORDER BY. rowid settles ties between
    // names that differ only by case, so the same query always returns rows in the same order.
    static const store::TableSpec spec{
        "entities",
        {{"id", ColumnType::Text},
         {"tenant_id", ColumnType::Text},
         {"entity_type", ColumnType::Text, "entityType", Need::Required, store::slug()},
         {"name", ColumnType::Text, "name", Need::Required, store::text(1, 255)},
         {"status", ColumnType::Text, "status", Need::Optional,
          store::one_of({"active", "archived"})},
         {"fields", ColumnType::JsonText, "fields", Need::Optional,
          store::json_value(store::check_any_object)},
         {"created_at", ColumnType::Text},
         {"updated_at", ColumnType::Text}},
        "lower(name), rowid"};
    return spec;
}

// `due_at` is checked by the route as a calendar date.
const store::TableSpec& project_table() {
    // Here due_at is only limited in length. The calendar check lives in create_project.
    static const store::TableSpec spec{
        "projects",
        {{"id", ColumnType::Text},
         {"tenant_id", ColumnType::Text},
         {"entity_id", ColumnType::Text},
         {"name", ColumnType::Text, "name", Need::Required, store::text(1, 255)},
         {"description", ColumnType::Text, "description", Need::Nullable, store::text(0, 5000)},
         {"status", ColumnType::Text, "status", Need::Optional,
          store::one_of({"active", "paused", "done", "archived"})},
         {"due_at", ColumnType::Text, "dueAt", Need::Nullable, store::text(0, 10)},
         {"created_at", ColumnType::Text},
         {"updated_at", ColumnType::Text}}};
    return spec;
}

std::optional<json> type_schema(store::Database& db, const std::string& tenant_id,
                                const std::string& slug) {
    // Slugs are looked up within the tenant, so different tenants may use the same slug.
    auto stmt = db.prepare("SELECT schema FROM entity_types WHERE tenant_id = ? AND slug = ?");
    stmt.bind(1, tenant_id).bind(2, slug);
    if (!stmt.step())
        return std::nullopt;
    // With exceptions off, schema text that does not parse yields a discarded json value instead
    // of throwing. The optional still holds a value, so the type still counts as found.
    return json::parse(stmt.text(0), nullptr, false);
}

// A slug counts as taken when this tenant already has a type row with it, whatever that row's
// schema holds.
bool type_slug_taken(store::Database& db, const std::string& tenant_id, const std::string& slug) {
    return type_schema(db, tenant_id, slug).has_value();
}

json list_entities(store::Database& db, const std::string& tenant_id, const EntityFilter& filter) {
    std::string where;
    std::vector<std::string> values;
    // Each filter appends its clause and its value in the same order, so the bind loop below lines
    // them up.
    if (!filter.type.empty()) {
        where += " AND entity_type = ?";
        values.push_back(filter.type);
    }
    if (!filter.status.empty()) {
        where += " AND status = ?";
        values.push_back(filter.status);
    }
    const auto& spec = entity_table();
    // Only fixed text and the spec's own ordering go into the SQL. Filter values are bound as
    // parameters.
    auto stmt = db.prepare(store::select_list(spec) + " WHERE tenant_id = ?" + where +
                           " ORDER BY " + spec.order + " LIMIT ? OFFSET ?");
    // Parameter 1 is the tenant, then come the filter values, then limit and offset. With both
    // filters set, type is 2, status 3, limit 4 and offset 5.
    stmt.bind(1, tenant_id);
    int index = 2;
    for (const auto& value : values)
        stmt.bind(index++, value);
    stmt.bind(index, filter.per_page)
        .bind(index + 1, static_cast<int64_t>(filter.page - 1) * filter.per_page);
    auto rows = json::array();
    while (stmt.step())
        rows.push_back(store::read_row(stmt, spec));
    return rows;
}

json list_projects(store::Database& db, const std::string& tenant_id,
                   const std::string& entity_id) {
    // Projects are listed for this entity within the tenant.
    return store::list_records(db, project_table(), tenant_id, "entity_id = ?", {entity_id});
}

} // namespace zenlark::areas::entities
