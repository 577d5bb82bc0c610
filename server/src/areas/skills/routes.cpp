/*
 * Handles the /skills routes, running each handler's database work inside ctx.store.read or
 * ctx.store.write and turning an empty result into a 404 or, for a slug clash, a 409. Create,
 * update and version requests are checked against the skill or version table rules before any
 * write; versions are added with add_skill_version, which numbers them per skill. Markdown import
 * checks every parsed skill before one write creates them all, and export reads each skill's
 * newest version and returns the export Markdown as a file download. Listing and deleting go
 * through the shared record handlers with kind().
 */
#include "api/record_routes.hpp"
#include "areas/skills/markdown.hpp"
#include "areas/skills/table.hpp"
#include "util/time.hpp"

namespace zenlark::areas {

using namespace api;
using namespace skills;
using json = nlohmann::json;

namespace {

// Built once on first use; it pairs the skill table with the label "Skill" and delete_versions for
// the shared list, delete and not-found answers.
const RecordKind& kind() {
    static const RecordKind skills{skill_table(), "Skill", delete_versions};
    return skills;
}

// Gives an empty string when the member is missing or not text, so the slug check then runs on "".
std::string text_member(const json& body, const char* name) {
    auto it = body.find(name);
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string{};
}

http::Response slug_conflict() {
    return http::text_error(409, "slug is already used by another skill");
}

// The create body is the skill schema; a `systemPrompt` (with the other
// version members) also makes the first version.
http::Response create(const http::Request& request, Context& ctx) {
    auto parsed = http::parse_json_object(request);
    if (auto* failure = std::get_if<http::Response>(&parsed))
        return *failure;
    const auto& body = std::get<json>(parsed);
    auto skill = read_members(body, skill_table().columns, BodyKind::Create);
    if (auto* failure = std::get_if<http::Response>(&skill))
        return *failure;
    // Every version member is optional here, as in an update.
    auto version = read_members(body, version_table().columns, BodyKind::Update);
    if (auto* failure = std::get_if<http::Response>(&version))
        return *failure;
    // The lambda returns nothing only when the slug is taken, which is why an empty result is
    // answered with 409 below.
    auto record = ctx.store.write([&](store::Database& db) -> std::optional<json> {
        // The slug is checked in the same write call as the insert, before anything is added.
        if (slug_taken(db, ctx.tenant_id(), text_member(body, "slug")))
            return std::nullopt;
        auto id = store::insert_record(db, skill_table(), ctx.tenant_id(),
                                       std::get<std::vector<store::ColumnValue>>(skill));
        // Without `systemPrompt` the parsed version members go unused and the skill starts with no
        // version, so its latestVersion is null.
        if (body.contains("systemPrompt"))
            add_skill_version(db, ctx.tenant_id(), id,
                              std::get<std::vector<store::ColumnValue>>(version));
        return skill_detail(db, ctx.tenant_id(), id);
    });
    return record ? http::json_data(*record, 201) : slug_conflict();
}

http::Response get(const http::Request& request, Context& ctx) {
    auto record = ctx.store.read([&](store::Database& db) {
        return skill_detail(db, ctx.tenant_id(), request.param("id"));
    });
    return record ? http::json_data(*record) : not_found(kind());
}

http::Response update(const http::Request& request, Context& ctx) {
    auto parsed = http::parse_json_object(request);
    if (auto* failure = std::get_if<http::Response>(&parsed))
        return *failure;
    const auto& body = std::get<json>(parsed);
    auto result = read_members(body, skill_table().columns, BodyKind::Update);
    if (auto* failure = std::get_if<http::Response>(&result))
        return *failure;
    const auto& values = std::get<std::vector<store::ColumnValue>>(result);
    // Both a slug clash and a missing skill leave the result empty; this flag lets the answer tell
    // 409 from 404.
    bool conflict = false;
    auto record = ctx.store.write([&](store::Database& db) -> std::optional<json> {
        // Checked only when the body carries a slug, and the skill's own id is excluded so
        // resending its current slug is no clash.
        if (body.contains("slug") &&
            slug_taken(db, ctx.tenant_id(), text_member(body, "slug"), request.param("id"))) {
            conflict = true;
            return std::nullopt;
        }
        if (!store::update_record(db, skill_table(), ctx.tenant_id(), request.param("id"), values))
            return std::nullopt;
        return skill_detail(db, ctx.tenant_id(), request.param("id"));
    });
    if (conflict)
        return slug_conflict();
    return record ? http::json_data(*record) : not_found(kind());
}

http::Response create_version(const http::Request& request, Context& ctx) {
    auto result = read_body(request, version_table(), BodyKind::Create);
    if (auto* failure = std::get_if<http::Response>(&result))
        return *failure;
    const auto& values = std::get<std::vector<store::ColumnValue>>(result);
    auto version = ctx.store.write([&](store::Database& db) -> std::optional<json> {
        // The skill is looked up under the caller's tenant first, so a version is never added for
        // an id that tenant has no skill under.
        if (!store::find_record(db, skill_table(), ctx.tenant_id(), request.param("id")))
            return std::nullopt;
        return add_skill_version(db, ctx.tenant_id(), request.param("id"), values);
    });
    return version ? http::json_data(*version, 201) : not_found(kind());
}

http::Response list_skill_versions(const http::Request& request, Context& ctx) {
    auto versions = ctx.store.read([&](store::Database& db) -> std::optional<json> {
        // The lookup makes an unknown skill a 404 rather than an empty version list.
        if (!store::find_record(db, skill_table(), ctx.tenant_id(), request.param("id")))
            return std::nullopt;
        return skills::list_versions(db, ctx.tenant_id(), request.param("id"));
    });
    return versions ? http::json_data(*versions) : not_found(kind());
}

http::Response publish(const http::Request& request, Context& ctx) {
    auto record = ctx.store.write([&](store::Database& db) -> std::optional<json> {
        // Publishing again overwrites published_at with the current time; update_record returning
        // false means no such skill, answered as 404.
        if (!store::update_record(db, skill_table(), ctx.tenant_id(), request.param("id"),
                                  {{"status", "published"}, {"published_at", util::now_iso()}}))
            return std::nullopt;
        return skill_detail(db, ctx.tenant_id(), request.param("id"));
    });
    return record ? http::json_data(*record) : not_found(kind());
}

// nlohmann::json throws type_error when dumping a string that is not valid UTF-8, which is what
// this test relies on.
bool is_utf8(const std::string& text) {
    try {
        (void)json(text).dump();
        return true;
    } catch (const json::type_error&) {
        return false;
    }
}

http::Response import_markdown(const http::Request& request, Context& ctx) {
    if (!is_utf8(request.body))
        return http::text_error(400, "The Markdown file must be UTF-8 text");
    auto skills = parse_skills_markdown(request.body);
    if (skills.empty())
        return http::text_error(400, "The Markdown file is empty");
    // Every skill is checked before the write starts, so one bad skill in the file means none is
    // created.
    for (size_t i = 0; i < skills.size(); ++i) {
        // Errors name "the file" for a single skill and, for example, "skill 2 of the file" when
        // there are several.
        auto which = skills.size() == 1 ? std::string("the file")
                                        : "skill " + std::to_string(i + 1) + " of the file";
        if (skills[i].name.empty())
            return http::text_error(400, "name: the first line of " + which +
                                             " must hold the skill's name");
        // These limits match the skill and version table rules: name up to 255, description up to
        // 2000, prompt up to 50000 characters.
        if (character_count(skills[i].name) > 255)
            return http::text_error(400, "name: the name in " + which +
                                             " is longer than 255 characters");
        if (character_count(skills[i].description) > 2000)
            return http::text_error(400, "description: the description in " + which +
                                             " is longer than 2000 characters");
        if (character_count(skills[i].system_prompt) > 50000)
            return http::text_error(400, "systemPrompt: the prompt in " + which +
                                             " is longer than 50000 characters");
    }
    // All skills are created in one write, each with category "Imported" and one version holding
    // its prompt.
    auto created = ctx.store.write([&](store::Database& db) {
        auto list = json::array();
        for (const auto& skill : skills)
            list.push_back(create_simple_skill(db, ctx.tenant_id(), skill.name, skill.description,
                                               "Imported", skill.system_prompt));
        return list;
    });
    return http::json_data(created, 201);
}

http::Response export_markdown(const http::Request&, Context& ctx) {
    auto skills = ctx.store.read([&](store::Database& db) {
        std::vector<SkillText> out;
        for (const auto& skill : store::list_records(db, skill_table(), ctx.tenant_id())) {
            // The id comes from a record listed within this same read, so the detail is
            // dereferenced without a check.
            auto detail = skill_detail(db, ctx.tenant_id(), skill["id"].get<std::string>());
            const auto& latest = (*detail)["latestVersion"];
            out.push_back(
                {skill["name"].get<std::string>(),
                 skill["description"].is_string() ? skill["description"].get<std::string>() : "",
                 latest.is_object() ? latest["system_prompt"].get<std::string>() : ""});
        }
        return out;
    });
    http::Response response;
    response.content_type = "text/markdown; charset=utf-8";
    // The attachment header makes a browser save the answer as a file under this name rather than
    // show it.
    response.headers["Content-Disposition"] = "attachment; filename=\"zenlark-skills.md\"";
    response.body = format_skills_markdown(skills);
    return response;
}

} // namespace

void register_skills(Router& router) {
    // Listing and deleting reuse the shared record handlers, which take the table and label from
    // kind().
    router.add("GET", "/skills", Access::Tenant,
               [](const http::Request&, Context& ctx) { return list_records(kind(), ctx); });
    router.add("POST", "/skills", Access::Tenant, create);
    // The fixed paths /skills/import and /skills/export are added before /skills/{id}.
    router.add("POST", "/skills/import", Access::Tenant, import_markdown);
    router.add("GET", "/skills/export", Access::Tenant, export_markdown);
    router.add("GET", "/skills/{id}", Access::Tenant, get);
    router.add("PUT", "/skills/{id}", Access::Tenant, update);
    router.add("DELETE", "/skills/{id}", Access::Tenant,
               [](const http::Request& r, Context& ctx) { return delete_record(kind(), r, ctx); });
    router.add("GET", "/skills/{id}/versions", Access::Tenant, list_skill_versions);
    router.add("POST", "/skills/{id}/versions", Access::Tenant, create_version);
    router.add("POST", "/skills/{id}/publish", Access::Tenant, publish);
}

} // namespace zenlark::areas
