#include "store/skills.hpp"

#include "util/crypto.hpp"

namespace zenlark::store {

using json = nlohmann::json;

const TableSpec& skill_spec() {
    static const TableSpec spec{"skills",
                                {{"id", ColumnType::Text},
                                 {"tenant_id", ColumnType::Text},
                                 {"name", ColumnType::Text},
                                 {"slug", ColumnType::Text},
                                 {"description", ColumnType::Text},
                                 {"icon", ColumnType::Text},
                                 {"category", ColumnType::Text},
                                 {"visibility", ColumnType::Text},
                                 {"status", ColumnType::Text},
                                 {"published_at", ColumnType::Text},
                                 {"created_at", ColumnType::Text},
                                 {"updated_at", ColumnType::Text}}};
    return spec;
}

const TableSpec& skill_version_spec() {
    static const TableSpec spec{"skill_versions",
                                {{"id", ColumnType::Text},
                                 {"skill_id", ColumnType::Text},
                                 {"version", ColumnType::Integer},
                                 {"system_prompt", ColumnType::Text},
                                 {"user_prompt_template", ColumnType::Text},
                                 {"required_tools", ColumnType::Text},
                                 {"model_preference", ColumnType::Text},
                                 {"model_tier", ColumnType::Text},
                                 {"parameters", ColumnType::Text},
                                 {"example_inputs", ColumnType::Text},
                                 {"created_at", ColumnType::Text}},
                                "version DESC"};
    return spec;
}

json add_skill_version(Database& db, const std::string& tenant_id, const std::string& skill_id,
                       const std::vector<ColumnValue>& values) {
    auto next = db.prepare("SELECT COALESCE(MAX(version), 0) + 1 FROM skill_versions "
                           "WHERE tenant_id = ? AND skill_id = ?");
    next.bind(1, tenant_id).bind(2, skill_id);
    next.step();
    auto columns = values;
    columns.push_back({"skill_id", skill_id});
    columns.push_back({"version", next.integer(0)});
    auto id = insert_record(db, skill_version_spec(), tenant_id, columns);
    return *find_record(db, skill_version_spec(), tenant_id, id);
}

std::optional<json> skill_detail(Database& db, const std::string& tenant_id,
                                 const std::string& skill_id) {
    auto skill = find_record(db, skill_spec(), tenant_id, skill_id);
    if (!skill)
        return std::nullopt;
    auto versions = list_records(db, skill_version_spec(), tenant_id, "skill_id = ?", {skill_id});
    (*skill)["latestVersion"] = versions.empty() ? json(nullptr) : versions[0];
    return skill;
}

bool slug_taken(Database& db, const std::string& tenant_id, const std::string& slug,
                const std::string& except_id) {
    auto stmt = db.prepare("SELECT 1 FROM skills WHERE tenant_id = ? AND slug = ? AND id != ?");
    stmt.bind(1, tenant_id).bind(2, slug).bind(3, except_id);
    return stmt.step();
}

std::string make_slug(const std::string& name) {
    std::string slug;
    bool in_gap = false;
    for (unsigned char c : name) {
        char lower = static_cast<char>(std::tolower(c));
        if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9')) {
            slug += lower;
            in_gap = false;
        } else if (!in_gap) {
            slug += '-';
            in_gap = true;
        }
    }
    if (slug.size() > 50)
        slug.resize(50);
    return slug + "-" + util::random_from("0123456789abcdefghijklmnopqrstuvwxyz", 4);
}

json create_simple_skill(Database& db, const std::string& tenant_id, const std::string& name,
                         const std::string& description, const std::string& category,
                         const std::string& system_prompt) {
    auto slug = make_slug(name);
    while (slug_taken(db, tenant_id, slug))
        slug = make_slug(name);
    auto id = insert_record(
        db, skill_spec(), tenant_id,
        {{"name", name}, {"slug", slug}, {"description", description}, {"category", category}});
    add_skill_version(db, tenant_id, id, {{"system_prompt", system_prompt}});
    return *skill_detail(db, tenant_id, id);
}

} // namespace zenlark::store
