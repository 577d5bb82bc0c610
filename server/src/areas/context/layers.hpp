#pragma once

#include "store/database.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zenlark::areas::context {

// One Markdown text of a layer: stored and answered as `key`, sent as
// `member`, shown in the preview under `heading`.
struct Section {
    std::string key;
    std::string member;
    std::string heading;
};

// A context layer: the institution's (one per tenant), an entity's or a project's.
struct Layer {
    std::string name; // "institutional", "entity", "project"
    std::vector<Section> sections;
};

const Layer& institutional_layer();
const Layer& entity_layer();
const Layer& project_layer();

// The stored layer as its record ({key: text, ..., updated_at}); nothing when
// none is stored. `ref_id` is empty for the institutional layer.
std::optional<nlohmann::json> read_layer(store::Database& db, const std::string& tenant_id,
                                         const Layer& layer, const std::string& ref_id);
// Checks a body's members (each text up to 20000 characters, or null for
// empty); the sections to write, or a failure naming the member.
std::variant<nlohmann::json, std::string> read_layer_body(const Layer& layer,
                                                          const nlohmann::json& body);
// Writes the given sections over the stored ones; sections the body left out
// keep their text.
void write_layer(store::Database& db, const std::string& tenant_id, const Layer& layer,
                 const std::string& ref_id, const nlohmann::json& sections);

} // namespace zenlark::areas::context
