#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace zenlark::areas::context {

// What the preview is assembled from: each layer's stored record (or
// nothing), the bound entity with its type's label and schema, the bound project.
struct PreviewSources {
    std::optional<nlohmann::json> institutional;
    std::optional<nlohmann::json> entity; // the entity record
    std::string entity_type_label;        // the type's singular label, or its slug
    nlohmann::json entity_schema;         // field key -> {label, ...}
    std::optional<nlohmann::json> entity_layer;
    std::optional<nlohmann::json> project; // the project record
    std::optional<nlohmann::json> project_layer;
};

// The context preview record {markdown, hasInstitutional, hasEntity,
// hasProject}. The Markdown holds, in this order and each only when it has
// something to say: "# Institution" with one "## " section per non-empty
// institutional text; "# Entity: {name} ({type})" with "## Fields" (the
// non-empty field values as "- {label}: {value}") and the entity layer's
// non-empty sections; "# Project: {name}" with its status, due date and
// description, and the project layer's non-empty sections.
nlohmann::json assemble_preview(const PreviewSources& sources);

} // namespace zenlark::areas::context
