/*
 * Builds the context preview's Markdown from records the preview route gathered, leaving out every
 * empty part. Text values are trimmed first, so a section holding only whitespace counts as empty.
 * assemble_preview joins the blocks in the fixed order institution, entity, project. Every block
 * ends with a newline and the joiner adds one more, so blocks are separated by a blank line.
 */
#include "areas/context/preview.hpp"

#include "areas/context/layers.hpp"
#include "util/text.hpp"

namespace zenlark::areas::context {

using json = nlohmann::json;

namespace {

// Missing or non-string values read as empty text.
std::string text_of(const json& record, const std::string& key) {
    return record.contains(key) && record[key].is_string()
               ? util::trim(record[key].get<std::string>())
               : std::string{};
}

// The layer's non-empty sections as "## Heading" blocks.
std::string sections_of(const Layer& layer, const std::optional<json>& record) {
    std::string text;
    if (!record)
        return text;
    // Each section starts with a newline, so the first "## " line sits after a blank line below
    // its "# " heading.
    for (const auto& section : layer.sections)
        if (auto body = text_of(*record, section.key); !body.empty())
            text += "\n## " + section.heading + "\n\n" + body + "\n";
    return text;
}

std::string field_lines(const json& entity, const json& schema) {
    // fields is stored as JSON text; unparsable text or a non-object gives no Fields block at all.
    auto fields = json::parse(entity.value("fields", std::string("{}")), nullptr, false);
    if (!fields.is_object())
        return {};
    std::string lines;
    for (const auto& [key, value] : fields.items()) {
        // Strings are trimmed, null is skipped, other values are shown in their JSON form, e.g. a
        // number 3 appears as "- Budget: 3".
        std::string shown = value.is_string() ? util::trim(value.get<std::string>())
                            : value.is_null() ? std::string{}
                                              : value.dump();
        if (shown.empty())
            continue;
        // The schema's label is used only when the key has an object entry there; a missing or
        // empty label falls back to the raw key.
        auto label = schema.is_object() && schema.contains(key) && schema[key].is_object()
                         ? schema[key].value("label", key)
                         : key;
        lines += "- " + (label.empty() ? key : label) + ": " + shown + "\n";
    }
    return lines.empty() ? lines : "\n## Fields\n\n" + lines;
}

std::string project_facts(const json& project) {
    // Status is always printed, even when empty, e.g. "Status: active", with " · Due " and the
    // date appended only when one is set.
    std::string facts = "Status: " + text_of(project, "status");
    if (auto due = text_of(project, "due_at"); !due.empty())
        facts += " · Due " + due;
    facts += "\n";
    if (auto description = text_of(project, "description"); !description.empty())
        facts += "\n" + description + "\n";
    return facts;
}

} // namespace

json assemble_preview(const PreviewSources& sources) {
    std::string markdown;
    auto add = [&](const std::string& block) {
        markdown += (markdown.empty() ? "" : "\n") + block;
    };
    // hasInstitutional follows the assembled text, not the record, so a stored but all-empty
    // institutional layer reports false; hasEntity and hasProject follow the records alone.
    auto institution = sections_of(institutional_layer(), sources.institutional);
    if (!institution.empty())
        add("# Institution\n" + institution);
    // The entity heading appears whenever an entity was found, even with no fields and no layer
    // text.
    if (sources.entity)
        add("# Entity: " + text_of(*sources.entity, "name") + " (" + sources.entity_type_label +
            ")\n" + field_lines(*sources.entity, sources.entity_schema) +
            sections_of(entity_layer(), sources.entity_layer));
    if (sources.project)
        add("# Project: " + text_of(*sources.project, "name") + "\n\n" +
            project_facts(*sources.project) + sections_of(project_layer(), sources.project_layer));
    return {{"markdown", markdown},
            {"hasInstitutional", !institution.empty()},
            {"hasEntity", sources.entity.has_value()},
            {"hasProject", sources.project.has_value()}};
}

} // namespace zenlark::areas::context
