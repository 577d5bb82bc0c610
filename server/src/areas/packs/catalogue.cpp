/*
 * Builds the built-in pack catalogue. Each entry copies a pack's slug, name and description,
 * embeds the whole pack as content, and counts its profiles, skills, workflows and automations; a
 * missing list counts as 0.
 */
#include "areas/packs/builtin.hpp"

namespace zenlark::areas::packs {

using json = nlohmann::json;

namespace {
json entry(const json& pack, const std::string& icon) {
    json stats = json::object();
    for (auto member : {"profiles", "skills", "workflows", "automations"})
        stats[member] = pack.value(member, json::array()).size();
    return {{"slug", pack["slug"]}, {"name", pack["name"]}, {"description", pack["description"]},
            {"icon", icon},         {"content", pack},      {"stats", stats}};
}
} // namespace

json catalogue() {
    return json::array({entry(marketing_agency(), "megaphone")});
}

} // namespace zenlark::areas::packs
