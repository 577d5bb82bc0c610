// Skills: the view is still to come; the store keeps the records.
import { Sparkles } from "lucide-react";
import { registerFeature } from "../../app/registry";
import { openTab } from "../../app/tabs-store";

const open = () => openTab("skill", "Skills");

export { skills } from "./api";
export { skillSlug, type NewSkill, type Skill } from "./records";
export { createSkillStore, publishSkill, useSkills } from "./store";

export function register(): void {
  registerFeature({
    nav: [{ label: "Skills", icon: Sparkles, open }],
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
