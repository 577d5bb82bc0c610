/*
 * Table-tests parse_spawn_request. Each case pairs a JSON argument object with whether parsing
 * should succeed: a bare program, optional args and env under options, a null options member, and
 * wrongly typed or malformed members. The full case is then parsed again to check that its args
 * list and env map come through.
 */
#include <gtest/gtest.h>

#include "plugins/shell/shell_plugin.hpp"

using namespace zenlark;
using nlohmann::json;

TEST(ShellPlugin, ReadsSpawnArguments) {
    struct Case {
        const char* name;
        json args;
        bool ok;
    };
    const Case cases[] = {
        {"minimal", {{"program", "sh"}}, true},
        {"full",
         {{"program", "sh"}, {"args", {"-c", "x"}}, {"options", {{"env", {{"A", "1"}}}}}},
         true},
        {"null options", {{"program", "sh"}, {"options", nullptr}}, true},
        {"args not a list", {{"program", "sh"}, {"args", "-c"}}, false},
        {"non-text arg", {{"program", "sh"}, {"args", {1}}}, false},
        {"env value not text", {{"program", "sh"}, {"options", {{"env", {{"A", 1}}}}}}, false},
        {"env name with =", {{"program", "sh"}, {"options", {{"env", {{"A=B", "1"}}}}}}, false},
    };
    for (auto const& c : cases)
        EXPECT_EQ(parse_spawn_request(c.args).ok(), c.ok) << c.name;
    auto const full = parse_spawn_request(cases[1].args);
    EXPECT_EQ(full.value().args, (std::vector<std::string>{"-c", "x"}));
    EXPECT_EQ(full.value().env.at("A"), "1");
}
