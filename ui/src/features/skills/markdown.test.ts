import { describe, expect, it } from "vitest";
import { skillFromMarkdown, skillsToMarkdown } from "./markdown";

describe("a skill from a Markdown file", () => {
  it.each([
    {
      case: "heading, description and prompt",
      text: "# Deal Room\nSummarises deals\n\nYou summarise.\nBe brief.\n",
      file: "deal.md",
      want: ["Deal Room", "Summarises deals", "You summarise.\nBe brief."],
    },
    {
      case: "a single line is the name and the whole text the prompt",
      text: "Just a title",
      file: "x.md",
      want: ["Just a title", "", "Just a title"],
    },
    {
      case: "an empty first line takes the file name without its last extension",
      text: "\nA description\nThe prompt",
      file: "legal.review.markdown",
      want: ["legal.review", "A description", "The prompt"],
    },
    {
      case: "only one leading # goes",
      text: "## Twice\n\nPrompt",
      file: "t.md",
      want: ["# Twice", "", "Prompt"],
    },
    {
      case: "a blank prompt falls back to the whole text",
      text: "Name\nDescription\n   \n",
      file: "n.md",
      want: ["Name", "Description", "Name\nDescription\n   \n"],
    },
    {
      case: "Windows line ends",
      text: "# Name\r\nDesc\r\nLine one\r\n",
      file: "w.md",
      want: ["Name", "Desc", "Line one"],
    },
  ])("$case", ({ text, file, want }) => {
    const skill = skillFromMarkdown(text, file);
    expect([skill.name, skill.description, skill.systemPrompt]).toEqual(want);
    expect(skill).toMatchObject({ category: "Imported", tier: "standard" });
  });
});

describe("the skills file", () => {
  const skills = [
    { name: "One", description: "First", systemPrompt: "P1" },
    { name: "Two", description: "", systemPrompt: "P2\nmore" },
  ];

  it("writes each skill as a block, blocks one line apart; none is empty", () => {
    expect(skillsToMarkdown(skills)).toBe(
      "# One\nFirst\n\nP1\n\n---\n\n# Two\n\n\nP2\nmore\n\n---\n",
    );
    expect(skillsToMarkdown([])).toBe("");
  });

  it("read back, gives one skill holding the rest of the file, separators included", () => {
    const text = skillsToMarkdown(skills);
    const back = skillFromMarkdown(text, "zenlark-skills.md");
    expect(back.name).toBe("One");
    expect(back.description).toBe("First");
    expect(back.systemPrompt).toBe("P1\n\n---\n\n# Two\n\n\nP2\nmore\n\n---");
  });
});
