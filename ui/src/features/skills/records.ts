// A skill as the interface keeps it, and how the Gateway's become one.
import { fieldRecord, optionalText, text } from "../../platform/gateway/fields";

export interface Skill {
  id: string;
  name: string;
  description: string;
  category: string;
  systemPrompt: string;
  tier: string;
  createdAt: string;
}

export type NewSkill = Pick<Skill, "name" | "description" | "category" | "systemPrompt" | "tier">;

export interface SkillDetail {
  latestVersion?: { system_prompt?: unknown; model_tier?: unknown } | null;
}

/** Lower-case words joined by "-", cut to 50, then "-" and four base-36 time digits. */
export function skillSlug(name: string, nowMs: number = Date.now()): string {
  const base = name
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .slice(0, 50);
  return `${base}-${nowMs.toString(36).slice(-4)}`;
}

export function skillFromGateway(item: unknown, detail: SkillDetail | null): Skill {
  const r = fieldRecord(item, "skill");
  const latest = detail?.latestVersion ?? null;
  return {
    id: text(r.id),
    name: text(r.name),
    description: text(r.description),
    category: text(r.category),
    systemPrompt: text(latest?.system_prompt),
    tier: optionalText(latest?.model_tier) ?? "standard",
    createdAt: text(r.created_at),
  };
}
