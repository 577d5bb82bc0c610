/*
 * Describes the `workspace_profiles` table and holds the SQL helpers the profile routes use. The
 * helpers check slug uniqueness, reset the default, and keep each user's current profile in
 * `current_workspace_profiles`. That table has one row per tenant and user, holding a profile id
 * and an overrides JSON text. Columns with no body member name, such as `id`, `tenant_id` and the
 * timestamps, are not read from request bodies.
 */
#include "areas/profiles/table.hpp"

#include "util/time.hpp"

namespace zenlark::areas::profiles {

using json = nlohmann::json;
using store::ColumnType;
using store::Need;

// The interface parses the palette and tool types from text.
const store::TableSpec& table() {
    // `skill_palette` and `tool_types` are stored as JSON text holding text arrays, and
    // `is_default` as an integer flag.
    static const store::TableSpec spec{
        "workspace_profiles",
        {{"id", ColumnType::Text},
         {"tenant_id", ColumnType::Text},
         {"slug", ColumnType::Text, "slug", Need::Required, store::slug()},
         {"name", ColumnType::Text, "name", Need::Required, store::text(1, 255)},
         {"description", ColumnType::Text, "description", Need::Nullable, store::text(0, 2000)},
         {"icon", ColumnType::Text, "icon", Need::Nullable, store::text(0, 50)},
         {"skill_palette", ColumnType::JsonText, "skillPalette", Need::Optional,
          store::text_array()},
         {"tool_types", ColumnType::JsonText, "toolTypes", Need::Optional, store::text_array()},
         {"daily_open_routine", ColumnType::Text, "dailyOpenRoutine", Need::Nullable,
          store::text(0, 20000)},
         {"is_default", ColumnType::Integer, "isDefault", Need::Optional, store::flag()},
         {"pack_slug", ColumnType::Text, "packSlug", Need::Nullable, store::text(0, 100)},
         {"source", ColumnType::Text, "source", Need::Optional, store::text(1, 50)},
         {"created_at", ColumnType::Text},
         {"updated_at", ColumnType::Text}}};
    return spec;
}

bool slug_taken(store::Database& db, const std::string& tenant_id, const std::string& slug,
                const std::string& except_id) {
    // `id <> ?` leaves out the profile being updated. With the default empty `except_id`, every
    // profile of the tenant with that slug counts.
    auto stmt =
        db.prepare("SELECT 1 FROM workspace_profiles WHERE tenant_id = ? AND slug = ? AND id <> ?");
    stmt.bind(1, tenant_id).bind(2, slug).bind(3, except_id);
    return stmt.step();
}

void clear_other_defaults(store::Database& db, const std::string& tenant_id,
                          const std::string& keep_id) {
    // Only rows still marked default are touched, and the kept profile is never one of them.
    db.prepare("UPDATE workspace_profiles SET is_default = 0 "
               "WHERE tenant_id = ? AND id <> ? AND is_default = 1")
        .bind(1, tenant_id)
        .bind(2, keep_id)
        .run();
}

json current(store::Database& db, const std::string& tenant_id, const std::string& user_id) {
    auto stmt = db.prepare("SELECT profile_id, overrides FROM current_workspace_profiles "
                           "WHERE tenant_id = ? AND user_id = ?");
    stmt.bind(1, tenant_id).bind(2, user_id);
    // With no row the user has no current profile: null profile and empty overrides.
    if (!stmt.step())
        return {{"profile", nullptr}, {"overrides", json::object()}};
    // The stored profile may since have been deleted; then no record is found and the profile is
    // null.
    auto profile = store::find_record(db, table(), tenant_id, stmt.text(0));
    // Parsed without exceptions; text that is not valid JSON or not an object gives empty
    // overrides below.
    auto overrides = json::parse(stmt.text(1), nullptr, false);
    return {{"profile", profile ? *profile : json(nullptr)},
            {"overrides", overrides.is_object() ? overrides : json::object()}};
}

void set_current(store::Database& db, const std::string& tenant_id, const std::string& user_id,
                 const std::string& profile_id, const json& overrides) {
    // Upsert on (tenant_id, user_id), so each user has at most one current row, replaced on every
    // set.
    db.prepare("INSERT INTO current_workspace_profiles "
               "(tenant_id, user_id, profile_id, overrides, updated_at) VALUES (?, ?, ?, ?, ?) "
               "ON CONFLICT (tenant_id, user_id) DO UPDATE SET profile_id = excluded.profile_id, "
               "overrides = excluded.overrides, updated_at = excluded.updated_at")
        .bind(1, tenant_id)
        .bind(2, user_id)
        .bind(3, profile_id)
        .bind(4, overrides.dump())
        .bind(5, util::now_iso())
        .run();
}

void clear_current(store::Database& db, const std::string& tenant_id, const std::string& user_id) {
    db.prepare("DELETE FROM current_workspace_profiles WHERE tenant_id = ? AND user_id = ?")
        .bind(1, tenant_id)
        .bind(2, user_id)
        .run();
}

void forget_profile(store::Database& db, const std::string& tenant_id,
                    const std::string& profile_id) {
    // Covers every user of the tenant, not just the caller.
    db.prepare("DELETE FROM current_workspace_profiles WHERE tenant_id = ? AND profile_id = ?")
        .bind(1, tenant_id)
        .bind(2, profile_id)
        .run();
}

} // namespace zenlark::areas::profiles
