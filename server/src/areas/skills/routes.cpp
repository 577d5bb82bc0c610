#include "store/skills.hpp"
#include "api/library.hpp"
#include "api/skill_markdown.hpp"
#include "util/time.hpp"

namespace zenlark::api {

using json = nlohmann::json;

namespace {

void skill_schema(BodyReader& body) {
    body.text("name", "name", 1, 255, Need::Required)
        .slug("slug", "slug", Need::Required)
        .text("description", "description", 0, 2000, Need::Nullable)
        .text("icon", "icon", 0, 50, Need::Nullable)
        .text("category", "category", 0, 100, Need::Nullable)
        .one_of("visibility", "visibility", {"team", "private", "public"}, Need::Optional);
}

std::optional<std::string> check_parameters(const json& value) {
    if (!value.is_object())
        return "parameters must be an object";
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
        if (!number.is_number() || (range.integer && !number.is_number_integer()) ||
            number.get<double>() < range.min || number.get<double>() > range.max)
            return std::string("parameters.") + range.name + " must be a number from " +
                   json(range.min).dump() + " to " + json(range.max).dump();
    }
    return std::nullopt;
}

std::optional<std::string> check_example_inputs(const json& value) {
    if (!value.is_array())
        return "exampleInputs must be an array";
    for (size_t i = 0; i < value.size(); ++i) {
        auto path = "exampleInputs[" + std::to_string(i) + "]";
        const auto& example = value[i];
        if (!example.is_object())
            return path + " must be an object";
        for (auto member : {"title", "input"})
            if (!example.contains(member) || !example[member].is_string())
                return path + "." + member + " must be text";
        if (example.contains("expectedOutput") && !example["expectedOutput"].is_string())
            return path + ".expectedOutput must be text";
    }
    return std::nullopt;
}

void version_schema(BodyReader& body, Need prompt_need) {
    body.text("systemPrompt", "system_prompt", 1, 50000, prompt_need)
        .text("userPromptTemplate", "user_prompt_template", 0, 10000, Need::Nullable)
        .text_array("requiredTools", "required_tools", Need::Optional)
        .text("modelPreference", "model_preference", 0, 100, Need::Nullable)
        .one_of("modelTier", "model_tier", {"economy", "standard", "premium"}, Need::Optional)
        .json_value("parameters", "parameters", Need::Optional, check_parameters)
        .json_value("exampleInputs", "example_inputs", Need::Optional, check_example_inputs);
}

const LibraryKind& kind() {
    static const LibraryKind skills{
        store::skill_spec(), "Skill", skill_schema,
        [](store::Database& db, const std::string& tenant_id, const std::string& id) {
            db.prepare("DELETE FROM skill_versions WHERE tenant_id = ? "
                       "AND skill_id = ?")
                .bind(1, tenant_id)
                .bind(2, id)
                .run();
        }};
    return skills;
}

const LibraryKind& version_kind() {
    static const LibraryKind versions{
        store::skill_version_spec(), "Skill version",
        [](BodyReader& body) { version_schema(body, Need::Required); }};
    return versions;
}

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
    json body;
    auto result = read_body(request, BodyKind::Create, kind(), body);
    if (auto* failure = std::get_if<http::Response>(&result))
        return *failure;
    const auto& skill = std::get<BodyReader>(result);
    BodyReader version(body, BodyKind::Create);
    version_schema(version, Need::Optional);
    if (!version.ok())
        return http::text_error(400, version.error());
    auto record = ctx.store.write([&](store::Database& db) -> std::optional<json> {
        if (store::slug_taken(db, ctx.tenant_id(), text_member(body, "slug")))
            return std::nullopt;
        auto id = store::insert_record(db, store::skill_spec(), ctx.tenant_id(), skill.values());
        if (version.member("systemPrompt"))
            store::add_skill_version(db, ctx.tenant_id(), id, version.values());
        return store::skill_detail(db, ctx.tenant_id(), id);
    });
    return record ? http::json_data(*record, 201) : slug_conflict();
}

http::Response get(const http::Request& request, Context& ctx) {
    auto record = ctx.store.read([&](store::Database& db) {
        return store::skill_detail(db, ctx.tenant_id(), request.param("id"));
    });
    return record ? http::json_data(*record) : not_found(kind());
}

http::Response update(const http::Request& request, Context& ctx) {
    json body;
    auto result = read_body(request, BodyKind::Update, kind(), body);
    if (auto* failure = std::get_if<http::Response>(&result))
        return *failure;
    const auto& values = std::get<BodyReader>(result).values();
    bool conflict = false;
    auto record = ctx.store.write([&](store::Database& db) -> std::optional<json> {
        if (body.contains("slug") &&
            store::slug_taken(db, ctx.tenant_id(), text_member(body, "slug"),
                              request.param("id"))) {
            conflict = true;
            return std::nullopt;
        }
        if (!store::update_record(db, store::skill_spec(), ctx.tenant_id(), request.param("id"),
                                  values))
            return std::nullopt;
        return store::skill_detail(db, ctx.tenant_id(), request.param("id"));
    });
    if (conflict)
        return slug_conflict();
    return record ? http::json_data(*record) : not_found(kind());
}

http::Response create_version(const http::Request& request, Context& ctx) {
    json body;
    auto result = read_body(request, BodyKind::Create, version_kind(), body);
    if (auto* failure = std::get_if<http::Response>(&result))
        return *failure;
    const auto& values = std::get<BodyReader>(result).values();
    auto version = ctx.store.write([&](store::Database& db) -> std::optional<json> {
        if (!store::find_record(db, store::skill_spec(), ctx.tenant_id(), request.param("id")))
            return std::nullopt;
        return store::add_skill_version(db, ctx.tenant_id(), request.param("id"), values);
    });
    return version ? http::json_data(*version, 201) : not_found(kind());
}

http::Response list_versions(const http::Request& request, Context& ctx) {
    auto versions = ctx.store.read([&](store::Database& db) -> std::optional<json> {
        if (!store::find_record(db, store::skill_spec(), ctx.tenant_id(), request.param("id")))
            return std::nullopt;
        return store::list_records(db, store::skill_version_spec(), ctx.tenant_id(), "skill_id = ?",
                                   {request.param("id")});
    });
    return versions ? http::json_data(*versions) : not_found(kind());
}

http::Response publish(const http::Request& request, Context& ctx) {
    auto record = ctx.store.write([&](store::Database& db) -> std::optional<json> {
        if (!store::update_record(db, store::skill_spec(), ctx.tenant_id(), request.param("id"),
                                  {{"status", "published"}, {"published_at", util::now_iso()}}))
            return std::nullopt;
        return store::skill_detail(db, ctx.tenant_id(), request.param("id"));
    });
    return record ? http::json_data(*record) : not_found(kind());
}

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
    for (size_t i = 0; i < skills.size(); ++i) {
        auto which = skills.size() == 1 ? std::string("the file")
                                        : "skill " + std::to_string(i + 1) + " of the file";
        if (skills[i].name.empty())
            return http::text_error(400, "name: the first line of " + which +
                                             " must hold the skill's name");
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
    auto created = ctx.store.write([&](store::Database& db) {
        auto list = json::array();
        for (const auto& skill : skills)
            list.push_back(store::create_simple_skill(db, ctx.tenant_id(), skill.name,
                                                      skill.description, "Imported",
                                                      skill.system_prompt));
        return list;
    });
    return http::json_data(created, 201);
}

http::Response export_markdown(const http::Request&, Context& ctx) {
    auto skills = ctx.store.read([&](store::Database& db) {
        std::vector<SkillText> out;
        for (const auto& skill : store::list_records(db, store::skill_spec(), ctx.tenant_id())) {
            auto detail = store::skill_detail(db, ctx.tenant_id(), skill["id"].get<std::string>());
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
    response.headers["Content-Disposition"] = "attachment; filename=\"zenlark-skills.md\"";
    response.body = format_skills_markdown(skills);
    return response;
}

} // namespace

void register_skills(Router& router) {
    router.add("GET", "/skills", Access::Tenant,
               [](const http::Request&, Context& ctx) { return list_records(kind(), ctx); });
    router.add("POST", "/skills", Access::Tenant, create);
    router.add("POST", "/skills/import", Access::Tenant, import_markdown);
    router.add("GET", "/skills/export", Access::Tenant, export_markdown);
    router.add("GET", "/skills/{id}", Access::Tenant, get);
    router.add("PUT", "/skills/{id}", Access::Tenant, update);
    router.add("DELETE", "/skills/{id}", Access::Tenant,
               [](const http::Request& r, Context& ctx) { return delete_record(kind(), r, ctx); });
    router.add("GET", "/skills/{id}/versions", Access::Tenant, list_versions);
    router.add("POST", "/skills/{id}/versions", Access::Tenant, create_version);
    router.add("POST", "/skills/{id}/publish", Access::Tenant, publish);
}

} // namespace zenlark::api
