/*
 * Installs a parsed pack into one tenant by creating, by slug, only what the tenant lacks, and
 * returns a reply of what was created and what was kept. install_pack builds a short-lived
 * Installer, and its run works in a fixed order: entity type, institutional context, skills,
 * profiles, workflows, automations, then a connector check for each recommended tool. Skills come
 * before workflows because each workflow step's skill slug is turned into a skill id when the
 * workflow is created. Every create and every warning lands in the shared m_created and
 * m_warnings, which run returns with the pack slug.
 */
#include "areas/packs/install.hpp"

#include "areas/automations/table.hpp"
#include "areas/context/layers.hpp"
#include "areas/entities/table.hpp"
#include "areas/profiles/table.hpp"
#include "areas/skills/table.hpp"
#include "areas/workflows/steps.hpp"
#include "areas/workflows/table.hpp"

#include <functional>
#include <stdexcept>

namespace zenlark::areas::packs {

using json = nlohmann::json;
using store::Database;

namespace {

class Installer {
  public:
    // Only references are kept, so the tenant id and pack must outlive the Installer; install_pack
    // holds them for the single run call.
    Installer(Database& db, const std::string& tenant_id, const Pack& pack)
        : m_db(db), m_tenant(tenant_id), m_pack(pack) {}

    json run() {
        install_entity();
        seed_institutional();
        for (const auto& skill : m_pack.skills)
            add_missing(skills::skill_table(), "skill", "skills", skill.slug, [&] {
                // A skill with an empty version gets only its record and no version entry.
                auto id = store::insert_record(m_db, skills::skill_table(), m_tenant, skill.skill);
                if (!skill.version.empty())
                    skills::add_skill_version(m_db, m_tenant, id, skill.version);
            });
        for (const auto& profile : m_pack.profiles)
            add_missing(profiles::table(), "profile", "profiles", profile.slug,
                        [&] { create_profile(profile); });
        for (const auto& workflow : m_pack.workflows)
            add_missing(workflows::table(), "workflow", "workflows", workflow.record.slug,
                        [&] { create_workflow(workflow); });
        for (const auto& automation : m_pack.automations)
            add_missing(automations::table(), "automation", "automations", automation.slug, [&] {
                // Works on a copy so the pack stays unchanged. Every automation is appended a
                // paused status here.
                auto values = automation.values;
                values.push_back({"status", "paused"});
                store::insert_record(m_db, automations::table(), m_tenant, values);
            });
        // A missing connector only adds a warning; no tool is created.
        for (const auto& tool : m_pack.recommended_tools)
            if (!has_connector(tool))
                m_warnings.push_back("recommended tool \"" + tool + "\" has no connector yet");
        // For example, a pack with two new skills on a tenant that already had one gives skills 2
        // and one kept-record warning.
        return {{"packSlug", m_pack.slug}, {"created", m_created}, {"warnings", m_warnings}};
    }

  private:
    // Looks up the slug within this tenant only. It answers with the first matching id, or nullopt
    // when there is no row.
    std::optional<std::string> id_by_slug(const store::TableSpec& table, const std::string& slug) {
        auto stmt =
            m_db.prepare("SELECT id FROM " + table.table + " WHERE tenant_id = ? AND slug = ?");
        stmt.bind(1, m_tenant).bind(2, slug);
        if (!stmt.step())
            return std::nullopt;
        return stmt.text(0);
    }

    // counter must be one of the keys seeded in m_created. An unseeded key would read as null, and
    // get<int> would then throw.
    void add_missing(const store::TableSpec& table, const std::string& noun, const char* counter,
                     const std::string& slug, const std::function<void()>& create) {
        if (id_by_slug(table, slug)) {
            m_warnings.push_back(noun + " \"" + slug + "\" already exists and was kept as it is");
            return;
        }
        create();
        // For example, creating the third new skill moves skills from 2 to 3. A kept record never
        // counts.
        m_created[counter] = m_created[counter].get<int>() + 1;
    }

    // This is not routed through add_missing because entityType is a flag rather than a counter,
    // and the pack carries at most one entity.
    void install_entity() {
        if (!m_pack.entity)
            return;
        if (id_by_slug(entities::type_table(), m_pack.entity->slug)) {
            m_warnings.push_back("entity type \"" + m_pack.entity->slug +
                                 "\" already exists and was kept as it is");
            return;
        }
        store::insert_record(m_db, entities::type_table(), m_tenant, m_pack.entity->values);
        m_created["entityType"] = true;
    }

    // A layer with any text in it counts as the tenant's own.
    void seed_institutional() {
        if (!m_pack.institutional)
            return;
        const auto& layer = context::institutional_layer();
        // When nothing is stored, the layer is written. A stored layer whose sections are all
        // empty strings is overwritten as if it were blank.
        if (auto stored = context::read_layer(m_db, m_tenant, layer, "")) {
            for (const auto& section : layer.sections)
                if (!(*stored)[section.key].get<std::string>().empty()) {
                    m_warnings.push_back(
                        "institutional context is already customized and was left alone");
                    return;
                }
        }
        // Writes the pack's whole layer in one call, not section by section.
        context::write_layer(m_db, m_tenant, layer, "", *m_pack.institutional);
        m_created["institutional"] = true;
    }

    // The tenant's own default profile stays the default.
    void create_profile(const PackRecord& profile) {
        auto values = profile.values;
        for (auto& value : values)
            if (value.column == "is_default" && value.value == 1 && has_default_profile()) {
                value.value = 0;
                m_warnings.push_back("profile \"" + profile.slug +
                                     "\" was not made the default: the tenant already has one");
            }
        // Tags the profile with the pack slug and a pack source on top of the pack's own columns.
        values.push_back({"pack_slug", m_pack.slug});
        values.push_back({"source", "pack"});
        store::insert_record(m_db, profiles::table(), m_tenant, values);
    }

    bool has_default_profile() {
        auto stmt =
            m_db.prepare("SELECT 1 FROM workspace_profiles WHERE tenant_id = ? AND is_default = 1");
        stmt.bind(1, m_tenant);
        return stmt.step();
    }

    void create_workflow(const PackWorkflow& workflow) {
        auto steps = json::array();
        for (const auto& step : workflow.steps) {
            auto body = step;
            // Relies on the step's skill existing by now: either the tenant already had it or the
            // skill loop in run created it. The slug is replaced by the id before the steps are
            // checked.
            body["skillId"] = *id_by_slug(skills::skill_table(), step["skillSlug"]);
            body.erase("skillSlug");
            steps.push_back(body);
        }
        // read_steps answers either the stored steps as JSON or an error string. An error throws
        // here and stops the install part-way.
        auto stored = workflows::read_steps(m_db, m_tenant, steps);
        if (auto* failure = std::get_if<std::string>(&stored))
            throw std::logic_error("pack workflow steps passed the check but not the store: " +
                                   *failure);
        auto values = workflow.record.values;
        values.push_back({"steps", std::get<json>(stored).dump()});
        // Workflows are stored active, while automations are stored paused.
        values.push_back({"status", "active"});
        store::insert_record(m_db, workflows::table(), m_tenant, values);
    }

    bool has_connector(const std::string& tool) {
        // A tool counts as connected when either its catalogue slug or its tool type equals the
        // pack's key.
        auto stmt = m_db.prepare("SELECT 1 FROM tools WHERE tenant_id = ? "
                                 "AND (catalogue_slug = ? OR tool_type = ?)");
        stmt.bind(1, m_tenant).bind(2, tool).bind(3, tool);
        return stmt.step();
    }

    Database& m_db;
    const std::string& m_tenant;
    const Pack& m_pack;
    // Seeds every counter at zero and both flags at false, so the reply lists each kind even when
    // nothing of it was created.
    json m_created = {{"entityType", false}, {"institutional", false}, {"profiles", 0},
                      {"skills", 0},         {"workflows", 0},         {"automations", 0}};
    json m_warnings = json::array();
};

} // namespace

json install_pack(Database& db, const std::string& tenant_id, const Pack& pack) {
    return Installer(db, tenant_id, pack).run();
}

} // namespace zenlark::areas::packs
