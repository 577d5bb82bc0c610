/*
 * Lists the configured routes in the OpenAI model-list format and adds a routing member for what
 * cannot be listed model by model.
 */
#include "chat/models.hpp"

namespace zenlark::chat {

using json = nlohmann::json;

json model_list(const Settings& settings) {
    json models = json::array();
    json prefixes = json::array();
    for (const auto& route : settings.routes) {
        // A route such as "gpt-*" adds the prefix "gpt-" and no list entry.
        if (route.model.back() == '*') {
            prefixes.push_back(route.model.substr(0, route.model.size() - 1));
            continue;
        }
        models.push_back({{"id", route.model},
                          {"object", "model"},
                          {"created", 0},
                          {"owned_by", route.provider}});
    }
    return {{"object", "list"},
            {"data", std::move(models)},
            {"routing",
             {{"prefixes", std::move(prefixes)}, {"any", settings.providers.contains("default")}}}};
}

} // namespace zenlark::chat
