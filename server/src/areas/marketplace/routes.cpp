#include "api/body.hpp"
#include "api/router.hpp"
#include "areas/marketplace/catalogue.hpp"
#include "areas/marketplace/table.hpp"
#include "areas/skills/table.hpp"

#include <algorithm>

namespace zenlark::areas {

using namespace api;
using namespace marketplace;
using json = nlohmann::json;

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool contains_folded(const std::string& haystack, const std::string& needle) {
    return lower(haystack).find(lower(needle)) != std::string::npos;
}

// The catalogue's filter, the same for servers and skills: a category matched
// whole and a search word matched anywhere in name, description or category,
// both without regard to case.
struct CatalogueFilter {
    std::string category;
    std::string search;

    explicit CatalogueFilter(const http::Request& request)
        : category(request.query_value("category")), search(request.query_value("search")) {}

    template <typename Entry> bool admits(const Entry& entry) const {
        if (!category.empty() && lower(entry.category) != lower(category))
            return false;
        return search.empty() || contains_folded(entry.name, search) ||
               contains_folded(entry.description, search) ||
               contains_folded(entry.category, search);
    }
};

json server_item(const ServerEntry& entry) {
    auto fields = json::array();
    for (const auto& field : entry.fields)
        fields.push_back({{"name", field.name},
                          {"label", field.label},
                          {"type", field.type},
                          {"hint", field.hint},
                          {"placeholder", field.placeholder}});
    return {{"slug", entry.slug},
            {"name", entry.name},
            {"description", entry.description},
            {"category", entry.category},
            {"transport", entry.transport},
            {"command", entry.command},
            {"url_template", entry.url_template},
            {"required_fields", fields.dump()}};
}

http::Response list_servers(const http::Request& request, Context&) {
    CatalogueFilter const filter(request);
    auto list = json::array();
    for (const auto& entry : server_catalogue())
        if (filter.admits(entry))
            list.push_back(server_item(entry));
    return http::json_data(list);
}

http::Response get_server(const http::Request& request, Context&) {
    const auto* entry = find_server(request.param("slug"));
    return entry ? http::json_data(server_item(*entry))
                 : http::text_error(404, "No catalogue server named " + request.param("slug"));
}

// Records that the tenant installed the entry. The interface creates the
// connector's tool itself (POST /tools) with the command the user confirmed,
// so the install adds no tool: a second row would be a connector without
// configuration. The credentials are checked for shape and never kept:
// connection secrets stay in the desktop app's protected storage.
http::Response install_server(const http::Request& request, Context& ctx) {
    const auto* entry = find_server(request.param("slug"));
    if (!entry)
        return http::text_error(404, "No catalogue server named " + request.param("slug"));
    json body = json::object();
    if (!request.body.empty()) {
        auto parsed = http::parse_json_object(request);
        if (auto* failure = std::get_if<http::Response>(&parsed))
            return *failure;
        body = std::get<json>(parsed);
    }
    static const std::vector<store::ColumnSpec> members = {
        {"name", store::ColumnType::Text, "name", store::Need::Optional, store::text(1, 255)},
        {"credentials", store::ColumnType::Json, "credentials", store::Need::Optional,
         store::json_value(store::check_text_map)}};
    auto checked = read_members(body, members, BodyKind::Update);
    if (auto* failure = std::get_if<http::Response>(&checked))
        return *failure;

    auto name = body.contains("name") ? body["name"].get<std::string>() : entry->name;
    auto record = ctx.store.write([&](store::Database& db) {
        auto id = store::insert_record(db, install_table(), ctx.tenant_id(),
                                       {{"entry_slug", entry->slug},
                                        {"name", name},
                                        {"installed_by", ctx.principal->user_id}});
        return *store::find_record(db, install_table(), ctx.tenant_id(), id);
    });
    return http::json_data(record, 201);
}

http::Response list_skills(const http::Request& request, Context&) {
    CatalogueFilter const filter(request);
    auto list = json::array();
    for (const auto& skill : skill_catalogue()) {
        if (!filter.admits(skill))
            continue;
        list.push_back({{"id", skill.id},
                        {"name", skill.name},
                        {"description", skill.description},
                        {"category", skill.category},
                        {"prompt", skill.prompt}});
    }
    return http::json_data({{"skills", list}});
}

http::Response install_skill(const http::Request& request, Context& ctx) {
    auto found = std::find_if(skill_catalogue().begin(), skill_catalogue().end(),
                              [&](const auto& skill) { return skill.id == request.param("id"); });
    if (found == skill_catalogue().end())
        return http::text_error(404, "No catalogue skill named " + request.param("id"));
    auto record = ctx.store.write([&](store::Database& db) {
        return skills::create_simple_skill(db, ctx.tenant_id(), found->name, found->description,
                                           found->category, found->prompt);
    });
    return http::json_data(record, 201);
}

} // namespace

void register_marketplace(Router& router) {
    router.add("GET", "/marketplace/mcp", Access::Tenant, list_servers);
    router.add("GET", "/marketplace/mcp/{slug}", Access::Tenant, get_server);
    router.add("POST", "/marketplace/mcp/{slug}/install", Access::Tenant, install_server);
    router.add("GET", "/marketplace/skills", Access::Tenant, list_skills);
    router.add("POST", "/marketplace/skills/{id}/install", Access::Tenant, install_skill);
}

} // namespace zenlark::areas
