// The onboarding overlay's rules that need no Gateway: the step order, the
// primary button, and how the catalogue replies become what the steps show.
import { parsedJson } from "../../../platform/gateway/fields";

export const STEPS = [
  "welcome",
  "pack",
  "role",
  "picks",
  "connector",
  "assistant",
  "done",
] as const;
export type Step = (typeof STEPS)[number];

/** Steps only go forward; "done" is the last. */
export function stepAfter(step: Step): Step {
  return STEPS[Math.min(STEPS.indexOf(step) + 1, STEPS.length - 1)];
}

export function primaryLabel(step: Step, busy: boolean): string {
  if (busy) return "Working…";
  return step === "assistant" ? "Create assistant" : "Next";
}

export function primaryDisabled(step: Step, busy: boolean, starters: number, picked: number) {
  return busy || (step === "picks" && starters > 0 && picked === 0);
}

export interface StarterSkill {
  id: string;
  name: string;
  description: string;
  category: string;
}

const text = (value: unknown) => (typeof value === "string" ? value : "");

/** The first six skills of the catalogue. */
export function starterSkills(skills: Record<string, unknown>[]): StarterSkill[] {
  return skills.slice(0, 6).map((s) => ({
    id: String(s.id ?? ""),
    name: text(s.name),
    description: text(s.description),
    category: text(s.category),
  }));
}

export interface ProfileChoice {
  id: string;
  is_default?: unknown;
}

/** The first default profile's id, or null. */
export function defaultProfileId(profiles: ProfileChoice[]): string | null {
  return profiles.find((p) => p.is_default === 1 || p.is_default === true)?.id ?? null;
}

/** The length of an array held as JSON text; 0 when it is not one. */
export function listLength(jsonText: unknown): number {
  return parsedJson<unknown[]>(jsonText, [], Array.isArray).length;
}

export interface CredentialField {
  name: string;
  label: string;
  hint: string;
  type: string;
  placeholder: string;
}

/** A connector catalogue item's `required_fields` (JSON text); none when unparsable. */
export function credentialFields(item: Record<string, unknown>): CredentialField[] {
  const raw = parsedJson<unknown[]>(item.required_fields, [], Array.isArray);
  return raw
    .filter((f): f is Record<string, unknown> => typeof f === "object" && f !== null)
    .map((f) => ({
      name: text(f.name),
      label: text(f.label) || text(f.name),
      hint: text(f.hint),
      type: text(f.type),
      placeholder: text(f.placeholder),
    }));
}
