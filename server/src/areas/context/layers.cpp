/*
 * Defines the three fixed context layers and moves their Markdown sections between request bodies,
 * JSON records and the context_layers table. read_layer_body filters a body into a key-to-text
 * object. write_layer merges that object over the stored sections and upserts the row with a fresh
 * timestamp. read_layer turns the row back into a record with every section key present. The layer
 * definitions are function-local statics, so each accessor returns the same object on every call.
 */
#include "areas/context/layers.hpp"

#include "api/body.hpp"
#include "util/time.hpp"

namespace zenlark::areas::context {

using json = nlohmann::json;

const Layer& institutional_layer() {
    // Each entry is key, member, heading; across the three layers, key and member differ only for
    // case studies.
    static const Layer layer{"institutional",
                             {{"identity", "identity", "Identity"},
                              {"voice", "voice", "Voice"},
                              {"standards", "standards", "Standards"},
                              {"sops", "sops", "SOPs"},
                              {"case_studies", "caseStudies", "Case studies"}}};
    return layer;
}

const Layer& entity_layer() {
    static const Layer layer{"entity",
                             {{"overview", "overview", "Overview"},
                              {"preferences", "preferences", "Preferences"},
                              {"history", "history", "History"}}};
    return layer;
}

const Layer& project_layer() {
    static const Layer layer{
        "project",
        {{"brief", "brief", "Brief"}, {"goals", "goals", "Goals"}, {"notes", "notes", "Notes"}}};
    return layer;
}

std::optional<json> read_layer(store::Database& db, const std::string& tenant_id,
                               const Layer& layer, const std::string& ref_id) {
    auto stmt = db.prepare("SELECT sections, updated_at FROM context_layers "
                           "WHERE tenant_id = ? AND layer = ? AND ref_id = ?");
    stmt.bind(1, tenant_id).bind(2, layer.name).bind(3, ref_id);
    if (!stmt.step())
        return std::nullopt;
    // Parsing without exceptions: unreadable stored text yields a discarded value, which is not an
    // object, so every section then falls back to the empty string.
    auto stored = json::parse(stmt.text(0), nullptr, false);
    json record = json::object();
    // Only the layer's declared sections are answered; stored keys outside them are dropped, and
    // missing ones read as empty text.
    for (const auto& section : layer.sections)
        record[section.key] =
            stored.is_object() && stored.contains(section.key) ? stored[section.key] : json("");
    record["updated_at"] = stmt.text(1);
    return record;
}

std::variant<json, std::string> read_layer_body(const Layer& layer, const json& body) {
    json sections = json::object();
    for (const auto& section : layer.sections) {
        // An absent member is left out so that write_layer keeps its stored text.
        if (!body.contains(section.member))
            continue;
        const auto& value = body[section.member];
        // Null clears a section: it is written as empty text rather than skipped.
        if (value.is_null()) {
            sections[section.key] = "";
            continue;
        }
        // Length is counted with api::character_count, not byte size; a number or other non-string
        // is refused by naming the first offending member, and no partial result is returned.
        if (!value.is_string() || api::character_count(value.get<std::string>()) > 20000)
            return section.member + " must be text of up to 20000 characters";
        sections[section.key] = value;
    }
    return sections;
}

void write_layer(store::Database& db, const std::string& tenant_id, const Layer& layer,
                 const std::string& ref_id, const json& sections) {
    auto merged = json::object();
    // The read-back record carries updated_at, which is erased so it is not saved inside the
    // sections text; the new time goes to its own column.
    if (auto stored = read_layer(db, tenant_id, layer, ref_id)) {
        merged = std::move(*stored);
        merged.erase("updated_at");
    }
    // update overwrites only the keys present, e.g. stored {brief:"a", goals:"b", notes:""} with
    // {goals:""} becomes {brief:"a", goals:"", notes:""}.
    merged.update(sections);
    // One row per tenant, layer and ref id: a later write to the same three replaces sections and
    // updated_at instead of adding a row.
    db.prepare("INSERT INTO context_layers (tenant_id, layer, ref_id, sections, updated_at) "
               "VALUES (?, ?, ?, ?, ?) ON CONFLICT (tenant_id, layer, ref_id) DO UPDATE SET "
               "sections = excluded.sections, updated_at = excluded.updated_at")
        .bind(1, tenant_id)
        .bind(2, layer.name)
        .bind(3, ref_id)
        .bind(4, merged.dump())
        .bind(5, util::now_iso())
        .run();
}

} // namespace zenlark::areas::context
