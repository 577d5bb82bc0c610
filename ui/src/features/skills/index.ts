// Skills: the library's reusable system prompts, listed, edited and used in a chat.
import { Sparkles } from "lucide-react";
import { registerFeature } from "../../app/registry";
import { lazyNamed } from "../../components";
import { openTab } from "../../app/tabs-store";

const open = () => openTab("skill", "Skills");

export { skills } from "./api";
export { SKILLS_FILE_NAME, skillFromMarkdown, skillsToMarkdown } from "./markdown";
export { skillSlug, type NewSkill, type Skill } from "./records";
export { matchesNameOrCategory } from "./search";
export { createSkillStore, publishSkill, useSkills } from "./store";

export function register(): void {
  registerFeature({
    nav: [{ label: "Skills", icon: Sparkles, open }],
    views: { skill: lazyNamed(() => import("./views/SkillsView"), "SkillsView") },
    menus: { view: [{ label: "Skills", onSelect: open }] },
    homeCards: [
      {
        title: "Browse skills",
        description: "Templates & prompts",
        type: "skill",
        tabTitle: "Skills",
      },
    ],
  });
}
