// Skills as Markdown files: one skill read from a file, all skills written to one.
import type { NewSkill, Skill } from "./records";

export const SKILLS_FILE_NAME = "zenlark-skills.md";

function withoutExtension(fileName: string): string {
  const dot = fileName.lastIndexOf(".");
  return dot > 0 ? fileName.slice(0, dot) : fileName;
}

/**
 * Line 1 is the name (one leading "#" dropped), line 2 the description, the
 * rest the prompt; an empty name falls back to the file's name and an empty
 * prompt to the whole text, so every file gives exactly one skill.
 */
export function skillFromMarkdown(content: string, fileName: string): NewSkill {
  const lines = content.split("\n");
  const name = lines[0].replace(/^#\s*/, "").trim() || withoutExtension(fileName);
  const description = (lines[1] ?? "").trim();
  const prompt = lines.slice(2).join("\n").trim() || content;
  return { name, description, category: "Imported", systemPrompt: prompt, tier: "standard" };
}

/** Every skill as "# name", description, prompt and a "---" line, blocks one line apart. */
export function skillsToMarkdown(skills: Pick<Skill, "name" | "description" | "systemPrompt">[]) {
  return skills
    .map((s) => `# ${s.name}\n${s.description}\n\n${s.systemPrompt}\n\n---\n`)
    .join("\n");
}
