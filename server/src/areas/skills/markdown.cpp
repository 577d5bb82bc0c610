/*
 * Turns skill Markdown into name, description and prompt triples and back. split_lines cuts the
 * text into lines without trailing carriage returns, and parse_skills_markdown skips leading blank
 * lines, then walks the lines asking closes_block where each block ends and hands each span of
 * lines to read_block. Text with no closing "---" line becomes a single block.
 * format_skills_markdown writes the export form, whose blank line, "---" and following heading are
 * what closes_block looks for when the file is read back.
 */
#include "areas/skills/markdown.hpp"

namespace zenlark::areas::skills {

namespace {
// Only spaces, tabs, CR and LF count as blank, and all-blank text gives an empty string; for "  ab
// \n" begin is 2 and end is 3, giving "ab".
std::string trim(std::string_view text) {
    auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos)
        return {};
    auto end = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(begin, end - begin + 1));
}

std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // The `<=` makes text ending in "\n" yield a final empty line, so "a\nb\n" gives "a", "b", "",
    // and empty text gives one empty line.
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        auto line = std::string(text.substr(start, end - start));
        // Dropping the CR of CRLF files lets "---" lines match exactly in closes_block.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

SkillText read_block(const std::vector<std::string>& lines, size_t begin, size_t end) {
    SkillText skill;
    std::string_view first = begin < end ? std::string_view(lines[begin]) : std::string_view{};
    // Only one "#" is removed, so "## Title" yields the name "# Title".
    if (!first.empty() && first.front() == '#')
        first.remove_prefix(1);
    skill.name = trim(first);
    if (begin + 1 < end)
        skill.description = trim(lines[begin + 1]);
    std::string rest, whole;
    for (size_t i = begin; i < end; ++i) {
        whole += (i == begin ? "" : "\n") + lines[i];
        if (i >= begin + 2)
            rest += (i == begin + 2 ? "" : "\n") + lines[i];
    }
    // The prompt starts at the third line; for a one-line block "Hello" the rest is empty, so the
    // name and the prompt are both "Hello".
    skill.system_prompt = trim(rest);
    if (skill.system_prompt.empty())
        skill.system_prompt = trim(whole);
    return skill;
}

bool blank(const std::string& line) {
    return trim(line).empty();
}

// A "---" line after a blank line, followed only by blank lines and then a
// heading or the end, closes a block of the export form.
bool closes_block(const std::vector<std::string>& lines, size_t index) {
    // The index check keeps lines[index - 1] from reading before the first line.
    if (lines[index] != "---" || index == 0 || !blank(lines[index - 1]))
        return false;
    for (size_t i = index + 1; i < lines.size(); ++i) {
        if (blank(lines[i]))
            continue;
        // The first non-blank line alone decides: it must start with "# ".
        return lines[i].rfind("# ", 0) == 0;
    }
    return true;
}
} // namespace

std::vector<SkillText> parse_skills_markdown(std::string_view text) {
    auto lines = split_lines(text);
    std::vector<SkillText> skills;
    size_t begin = 0;
    while (begin < lines.size() && blank(lines[begin]))
        ++begin;
    for (size_t i = begin; i < lines.size(); ++i) {
        if (!closes_block(lines, i))
            continue;
        // The block stops before the "---" line, so it still holds the blank line above it, which
        // trim removes from the prompt.
        skills.push_back(read_block(lines, begin, i));
        begin = i + 1;
        while (begin < lines.size() && blank(lines[begin]))
            ++begin;
        // Setting i to begin - 1 lets the loop's ++i resume at the first line of the next block;
        // begin is at least 1 here, so this cannot wrap.
        i = begin - 1;
    }
    // Lines after the last closing line, or the whole text when none closed, become the last
    // block; all-blank text yields no skills.
    if (begin < lines.size())
        skills.push_back(read_block(lines, begin, lines.size()));
    return skills;
}

std::string format_skills_markdown(const std::vector<SkillText>& skills) {
    // Name and description each own one line of the format.
    auto one_line = [](std::string text) {
        for (auto& c : text)
            if (c == '\n' || c == '\r')
                c = ' ';
        return text;
    };
    std::string out;
    for (size_t i = 0; i < skills.size(); ++i) {
        // The extra line break leaves a blank line after each "---", and closes_block accepts that
        // before the next heading.
        if (i > 0)
            out += "\n";
        out += "# " + one_line(skills[i].name) + "\n" + one_line(skills[i].description) + "\n\n" +
               skills[i].system_prompt + "\n\n---\n";
    }
    return out;
}

} // namespace zenlark::areas::skills
