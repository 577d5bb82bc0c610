/*
 * Exports one tenant's set-up as a pack JSON document. Exporter::run reads the tenant row, then
 * adds the first entity type, the non-empty institutional sections, skills, profiles, workflows,
 * automations and catalogue tools, in that order. skills() must run before profiles() and
 * workflows(): it fills the id-to-slug map they use to turn skill ids into slugs and to drop
 * references to skills that were not exported.
 */
#include "areas/packs/export.hpp"

#include "areas/automations/table.hpp"
#include "areas/context/layers.hpp"
#include "areas/entities/table.hpp"
#include "areas/packs/pack.hpp"
#include "areas/profiles/table.hpp"
#include "areas/skills/table.hpp"
#include "areas/workflows/table.hpp"

#include <map>
#include <set>

namespace zenlark::areas::packs {

using json = nlohmann::json;
using store::Database;

namespace {

// Parses stored JSON text and keeps the result only if it has the fallback's type. Non-string
// input gives the fallback, and so does a parse error, since parsing without exceptions yields a
// discarded value. A value of another type gives the fallback too.
json parsed(const json& text, json fallback) {
    if (!text.is_string())
        return fallback;
    auto value = json::parse(text.get<std::string>(), nullptr, false);
    return value.type() == fallback.type() ? value : fallback;
}

// Lower case letters and digits with single "-" between runs, as the slug rule wants.
std::string slug_from(const std::string& text, const std::string& fallback) {
    // For example, "Acme & Co." becomes "acme-co": each run of other characters becomes one '-'
    // and leading ones are dropped. A result shorter than 2 characters gives the fallback.
    std::string slug;
    for (unsigned char c : text) {
        char lower = static_cast<char>(std::tolower(c));
        if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9'))
            slug += lower;
        else if (!slug.empty() && slug.back() != '-')
            slug += '-';
    }
    if (slug.size() > 50)
        slug.resize(50);
    // Trailing '-' are removed after the cut to 50 characters, since the cut may end on one.
    while (!slug.empty() && slug.back() == '-')
        slug.pop_back();
    return slug.size() >= 2 ? slug : fallback;
}

class Exporter {
  public:
    Exporter(Database& db, const std::string& tenant_id) : m_db(db), m_tenant(tenant_id) {}

    json run() {
        auto tenant = m_db.prepare("SELECT slug, name FROM tenants WHERE id = ?");
        tenant.bind(1, m_tenant);
        tenant.step();
        json pack = {{"spec", pack_format},
                     {"slug", slug_from(tenant.text(0), "tenant")},
                     {"name", tenant.text(1) + " set-up"},
                     {"description", "The set-up of " + tenant.text(1) + ", exported as a pack."},
                     {"author", tenant.text(1)},
                     {"version", "1.0.0"}};
        add_entity(pack);
        add_institutional(pack);
        pack["skills"] = skills();
        pack["profiles"] = profiles();
        pack["workflows"] = workflows();
        pack["automations"] = automations();
        pack["recommendedTools"] = tools();
        return pack;
    }

  private:
    json list(const store::TableSpec& table) { return store::list_records(m_db, table, m_tenant); }

    void add_entity(json& pack) {
        auto types = list(entities::type_table());
        if (types.empty())
            return;
        // Only the first type list_records returns is exported; any others are left out of the
        // pack.
        const auto& type = types[0];
        pack["entity"] = {{"slug", type["slug"]},
                          {"labelSingular", type["label_singular"]},
                          {"labelPlural", type["label_plural"]},
                          {"icon", type["icon"]},
                          {"schema", type["schema"]}};
    }

    void add_institutional(json& pack) {
        const auto& layer = context::institutional_layer();
        auto stored = context::read_layer(m_db, m_tenant, layer, "");
        if (!stored)
            return;
        json sections = json::object();
        // Reads each section under its key and writes it under its member name. Empty sections are
        // left out, and institutional is omitted when every section is empty.
        for (const auto& section : layer.sections)
            if (!(*stored)[section.key].get<std::string>().empty())
                sections[section.member] = (*stored)[section.key];
        if (!sections.empty())
            pack["institutional"] = sections;
    }

    json skills() {
        auto out = json::array();
        for (const auto& skill : list(skills::skill_table())) {
            const auto id = skill["id"].get<std::string>();
            // Records each skill's slug by id for profiles() and workflows().
            m_skill_slugs[id] = skill["slug"];
            json item = {{"slug", skill["slug"]},
                         {"name", skill["name"]},
                         {"description", skill["description"]},
                         {"icon", skill["icon"]},
                         {"category", skill["category"]}};
            auto versions = skills::list_versions(m_db, m_tenant, id);
            // The system prompt comes from the first version list_versions returns; a skill with
            // no versions exports without one.
            if (!versions.empty())
                item["systemPrompt"] = versions[0]["system_prompt"];
            out.push_back(item);
        }
        return out;
    }

    // Scans the map's values, since the map is keyed by id, not slug.
    bool is_skill(const std::string& slug) const {
        for (const auto& [id, known] : m_skill_slugs)
            if (known == slug)
                return true;
        return false;
    }

    json profiles() {
        auto out = json::array();
        for (const auto& profile : list(profiles::table())) {
            auto palette = json::array();
            // Palette entries that are not strings, or that name no exported skill, are dropped;
            // the palette holds slugs, while workflow steps hold skill ids.
            for (const auto& slug : parsed(profile["skill_palette"], json::array()))
                if (slug.is_string() && is_skill(slug))
                    palette.push_back(slug);
            // isDefault is true only when the stored is_default equals 1.
            out.push_back({{"slug", profile["slug"]},
                           {"name", profile["name"]},
                           {"description", profile["description"]},
                           {"icon", profile["icon"]},
                           {"skillPalette", palette},
                           {"toolTypes", parsed(profile["tool_types"], json::array())},
                           {"dailyOpenRoutine", profile["daily_open_routine"]},
                           {"isDefault", profile["is_default"] == 1}});
        }
        return out;
    }

    json workflows() {
        auto out = json::array();
        for (const auto& workflow : list(workflows::table())) {
            auto steps = json::array();
            for (const auto& step : workflow["steps"]) {
                // A step whose skill id is not among the exported skills stops the scan. The size
                // check below then drops the whole workflow, so a workflow is exported with all
                // its steps or not at all; one with no steps is dropped too.
                auto skill = m_skill_slugs.find(step.value("skill_id", ""));
                if (skill == m_skill_slugs.end())
                    break;
                steps.push_back({{"name", step["name"]},
                                 {"skillSlug", skill->second},
                                 {"inputTemplate", step["input_template"]}});
            }
            if (steps.empty() || steps.size() != workflow["steps"].size())
                continue;
            out.push_back({{"slug", workflow["slug"]},
                           {"name", workflow["name"]},
                           {"description", workflow["description"]},
                           {"pattern", workflow["pattern"]},
                           {"config", parsed(workflow["config"], json::object())},
                           {"inputSchema", parsed(workflow["input_schema"], json::object())},
                           {"steps", steps}});
        }
        return out;
    }

    // Automations made outside a pack have no slug; one is made from the name.
    json automations() {
        auto out = json::array();
        std::set<std::string> used;
        for (const auto& automation : list(automations::table())) {
            // A stored slug is used as it is. A non-string slug is replaced by one made from the
            // name, or by "automation" when the name yields too little.
            auto base = automation["slug"].is_string()
                            ? automation["slug"].get<std::string>()
                            : slug_from(automation["name"].get<std::string>(), "automation");
            auto slug = base;
            // A slug already in use gets -2, -3 and so on until it is free. Two automations named
            // "Daily report" export as daily-report and daily-report-2.
            for (int n = 2; !used.insert(slug).second; ++n)
                slug = base + "-" + std::to_string(n);
            out.push_back({{"slug", slug},
                           {"name", automation["name"]},
                           {"description", automation["description"]},
                           {"systemPrompt", automation["system_prompt"]},
                           {"modelPreference", automation["model_preference"]},
                           {"scheduleCron", automation["schedule_cron"]},
                           {"scheduleTimezone", automation["schedule_timezone"]}});
        }
        return out;
    }

    json tools() {
        // Recommends only tools linked to a catalogue entry, each slug once, in sorted order.
        auto stmt = m_db.prepare("SELECT DISTINCT catalogue_slug FROM tools "
                                 "WHERE tenant_id = ? AND catalogue_slug IS NOT NULL "
                                 "ORDER BY catalogue_slug");
        stmt.bind(1, m_tenant);
        auto out = json::array();
        while (stmt.step())
            out.push_back(stmt.text(0));
        return out;
    }

    Database& m_db;
    // A reference to the caller's string, so an Exporter must not outlive it; export_pack uses the
    // Exporter only within one expression.
    const std::string& m_tenant;
    std::map<std::string, std::string> m_skill_slugs; // by skill id
};

} // namespace

// Each call builds a new Exporter, so the skill map starts empty.
json export_pack(Database& db, const std::string& tenant_id) {
    return Exporter(db, tenant_id).run();
}

} // namespace zenlark::areas::packs
