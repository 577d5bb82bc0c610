// Reading and writing skills as Markdown, and the cron shape the schemas accept.
#include "api/body.hpp"
#include "areas/skills/markdown.hpp"

#include <gtest/gtest.h>

using namespace zenlark::api;
using namespace zenlark::areas::skills;

// The cases show that a leading "#" is stripped from the name, a one-line text is also kept whole
// as the prompt, CRLF reads like LF, and a "---" rule starts a new skill only when a heading
// follows it.
TEST(SkillMarkdown, ReadsOneSkillPerFileOrEveryBlockOfAnExport) {
    struct Case {
        std::string name, text;
        std::vector<SkillText> expected;
    };
    std::vector<Case> cases = {
        {"heading, description, prompt",
         "# Deal Room\nSummarises deals\n\nYou are helpful.\nBe brief.\n",
         {{"Deal Room", "Summarises deals", "You are helpful.\nBe brief."}}},
        {"name without #", "Plain name\ndesc\nprompt", {{"Plain name", "desc", "prompt"}}},
        {"single line: the whole text is the prompt",
         "#Only a title",
         {{"Only a title", "", "#Only a title"}}},
        {"windows line ends", "# A\r\nB\r\nC\r\n", {{"A", "B", "C"}}},
        {"a rule inside a prompt stays in the prompt",
         "# A\nd\n\nintro\n\n---\n\nmore text\n",
         {{"A", "d", "intro\n\n---\n\nmore text"}}},
        {"an export of two skills",
         "# One\nfirst\n\nprompt one\n\n---\n\n# Two\nsecond\n\nprompt two\n\n---\n",
         {{"One", "first", "prompt one"}, {"Two", "second", "prompt two"}}},
        {"blank text", "\n  \n", {}},
    };
    for (const auto& c : cases) {
        auto skills = parse_skills_markdown(c.text);
        // ASSERT stops the test on a size mismatch before the loop indexes past the shorter
        // vector.
        ASSERT_EQ(skills.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < skills.size(); ++i) {
            EXPECT_EQ(skills[i].name, c.expected[i].name) << c.name;
            EXPECT_EQ(skills[i].description, c.expected[i].description) << c.name;
            EXPECT_EQ(skills[i].system_prompt, c.expected[i].system_prompt) << c.name;
        }
    }
}

// Prompts holding Markdown lists or a "---" rule must come back unchanged, while line breaks in
// one-line fields are flattened.
TEST(SkillMarkdown, ExportReadsBackToTheSameSkills) {
    std::vector<SkillText> skills = {
        {"Code Review", "Finds bugs", "You are a reviewer.\n\n1. **Bugs**\n2. **Style**"},
        {"Empty description", "", "Prompt with a rule\n\n---\n\nand more"},
        {"Multi\nline name", "line one\nline two", "p"},
    };
    auto text = format_skills_markdown(skills);
    // rfind from position 0 returns 0 only for a prefix match, which pins the export layout:
    // heading, description, blank line, then prompt.
    EXPECT_EQ(text.rfind("# Code Review\nFinds bugs\n\nYou are a reviewer.", 0), 0u);
    auto back = parse_skills_markdown(text);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].system_prompt, skills[0].system_prompt);
    EXPECT_EQ(back[1].description, "");
    EXPECT_EQ(back[1].system_prompt, skills[1].system_prompt);
    // A line break in a one-line member would shift every later line.
    EXPECT_EQ(back[2].name, "Multi line name");
    // Each newline becomes one space, as in the name.
    EXPECT_EQ(back[2].description, "line one line two");
    // An empty list exports as the empty string.
    EXPECT_EQ(format_skills_markdown({}), "");
}

TEST(Schema, CronNeedsFiveFieldsOfDigitsListsRangesAndSteps) {
    struct Case {
        std::string cron;
        bool valid;
    };
    // Double spaces or a tab between fields still separate them.
    std::vector<Case> cases = {
        {"0 10 * * *", true},   {"30 7 * * 1-5", true},  {"0,30 9-17 1/2 * 5", true},
        {"0  16\t* * 5", true}, {"0 10 * *", false},     {"0 10 * * * *", false},
        {"*/5 * * * *", false}, {"0 10 * * MON", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_valid_cron(c.cron), c.valid) << c.cron;
}

TEST(Schema, LengthsCountCharactersNotBytes) {
    EXPECT_EQ(character_count("abc"), 3u);
    // Six letters, two spaces, the arrow and two ideographs make 11; as UTF-8 bytes the string is
    // 18.
    EXPECT_EQ(character_count("Zürich → 東京"), 11u);
}
