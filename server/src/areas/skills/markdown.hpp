#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zenlark::areas::skills {

struct SkillText {
    std::string name;
    std::string description;
    std::string system_prompt;
};

// Reads skills from Markdown. A file holds one skill (line 1 the name, after
// an optional "#"; line 2 the description; the rest the prompt, or the whole
// text when the rest is blank) or several in the export form, where each
// block ends with a blank line and a "---" line before the next "# " heading.
std::vector<SkillText> parse_skills_markdown(std::string_view text);

// The export form: per skill "# name", the description, a blank line, the
// prompt, a blank line and "---"; blocks separated by one more line break.
std::string format_skills_markdown(const std::vector<SkillText>& skills);

} // namespace zenlark::areas::skills
