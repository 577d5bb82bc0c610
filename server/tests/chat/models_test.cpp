/*
 * Tests that chat::model_list builds an OpenAI-style list from Settings. Exact routes appear as
 * model ids, wildcard routes appear only as prefixes under "routing", and routing.any reports
 * whether a provider keyed "default" exists.
 */
#include "chat/models.hpp"

#include <gtest/gtest.h>

using namespace zenlark;
using json = nlohmann::json;

namespace {

TEST(ModelList, ListsExactRoutesAndSaysWhatElseIsRouted) {
    struct Case {
        std::string name;
        std::vector<ModelRoute> routes;
        bool catch_all;
        json ids, prefixes;
    };
    // "claude-*" produces the prefix "claude-" and no id. The qwen3 route is listed by its route
    // model "qwen3:cloud", not by its third field.
    std::vector<Case> cases = {
        {"nothing routed", {}, false, json::array(), json::array()},
        {"exact and prefix routes",
         {{"llama3.3:cloud", "ollama", ""},
          {"claude-*", "claude", ""},
          {"qwen3:cloud", "ollama", "qwen3"}},
         false,
         {"llama3.3:cloud", "qwen3:cloud"},
         {"claude-"}},
        {"a default provider takes any other id", {}, true, json::array(), json::array()},
    };
    for (const auto& c : cases) {
        Settings settings;
        settings.routes = c.routes;
        // This case has no routes, so "data" stays empty and only routing.any changes.
        if (c.catch_all)
            settings.providers["default"] =
                Provider{"default", ProviderKind::OpenAi, "http://x", ""};
        auto list = chat::model_list(settings);
        EXPECT_EQ(list["object"], "list") << c.name;
        json ids = json::array();
        for (const auto& model : list["data"]) {
            EXPECT_EQ(model["object"], "model") << c.name;
            ids.push_back(model["id"]);
        }
        EXPECT_EQ(ids, c.ids) << c.name;
        EXPECT_EQ(list["routing"]["prefixes"], c.prefixes) << c.name;
        EXPECT_EQ(list["routing"]["any"], c.catch_all) << c.name;
    }
}

} // namespace
