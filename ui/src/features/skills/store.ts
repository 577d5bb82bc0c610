// The skills store. A skill's prompt lives in its versions, so a prompt
// change is a new version; the tier stays local.
import { nowIso } from "../../platform/gateway/fields";
import { localSettings } from "../../platform/settings/local-settings";
import { createRecordStore, takeCreatedAt } from "../../records/record-store";
import { sendAll } from "../../records/requests";
import { isTemporaryId } from "../../records/temporary-id";
import { skills } from "./api";
import { skillFromGateway, skillSlug, type NewSkill, type Skill } from "./records";

function sendUpdate(id: string, changes: Partial<Skill>): Promise<unknown> | undefined {
  const body: Record<string, unknown> = {};
  if (changes.name) body.name = changes.name;
  if (changes.description !== undefined) body.description = changes.description;
  if (changes.category !== undefined) body.category = changes.category;
  const prompt = changes.systemPrompt;
  return sendAll([
    Object.keys(body).length > 0 ? skills.update(id, body) : undefined,
    prompt !== undefined ? skills.createVersion(id, { systemPrompt: prompt }) : undefined,
  ]);
}

/** A store of its own, for tests; the app uses `useSkills`. */
export function createSkillStore() {
  return createRecordStore<Skill, NewSkill>({
    name: "skill",
    storage: localSettings,
    storageKey: "zenlark_skills",
    draft: (fields) => ({ ...fields, createdAt: nowIso() }),
    list: () => skills.list(),
    // A skill whose detail cannot be read is still listed, without its prompt.
    async fromGateway(items) {
      const details = await Promise.all(
        items.map((item) => {
          const id = (item as { id?: unknown } | null)?.id;
          return skills.get(String(id)).catch(() => null);
        }),
      );
      return items.map((item, i) => skillFromGateway(item, details[i]));
    },
    create: (skill) =>
      skills.create({
        name: skill.name,
        slug: skillSlug(skill.name),
        description: skill.description,
        category: skill.category,
        systemPrompt: skill.systemPrompt,
      }),
    update: sendUpdate,
    remove: (id) => skills.delete(id),
    settle: takeCreatedAt,
  });
}

export const useSkills = createSkillStore();

/** Publishes the skill's latest version; a skill the Gateway does not hold yet is skipped. */
export function publishSkill(id: string): void {
  const current = useSkills.currentId(id);
  if (isTemporaryId(current)) return;
  skills
    .publish(current)
    .catch((error: unknown) => console.warn("[records] skill publish failed:", error));
}
