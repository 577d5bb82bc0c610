// The library store `localData`: skills, assistants, automations and tools,
// cached in the local settings store and refreshed from the Gateway at
// sign-in. Changes apply locally at once; the Gateway request follows
// without being awaited, and its failure is only logged.
import { create } from "zustand";
import { localSettings } from "../../platform/settings/local-settings";
import { useTabsStore } from "../../app/tabs-store";
import { GatewayError } from "../../platform/gateway/client";
import { assistants as assistantsApi } from "../assistants";
import { automations as automationsApi } from "../automations";
import { skills as skillsApi } from "../skills";
import { tools as toolsApi } from "../tools";
import {
  assistantFromGateway,
  automationFromGateway,
  isTemporaryId,
  nowIso,
  skillFromGateway,
  skillSlug,
  temporaryId,
  toolFromGateway,
  type Assistant,
  type Automation,
  type Skill,
  type Tool,
} from "./records";
import { fileSecret, restoreSecrets, withoutWebhookSecret } from "./webhook-secrets";

export * from "./records";

export const LIBRARY_KEYS = {
  skills: "zenlark_skills",
  assistants: "zenlark_assistants",
  automations: "zenlark_automations",
  tools: "zenlark_tools",
} as const;

// Temporary ids already replaced by the Gateway's, so that a view holding
// the old one (a selection, a tab's data) still finds its record.
const replacedIds = new Map<string, string>();

/** The id a record carries now: the Gateway's id for a replaced temporary one. */
export function currentId(id: string): string {
  return replacedIds.get(id) ?? id;
}

type Lists = { skills: Skill[]; assistants: Assistant[]; automations: Automation[]; tools: Tool[] };
export type Kind = keyof Lists;

type IdListener = (kind: Kind, temporaryId: string, gatewayId: string) => void;
const idListeners = new Set<IdListener>();

/**
 * Calls `listener` each time a record's temporary id gives way to the
 * Gateway's, after the list holds the new id; what other features keep under
 * the old id (a connection) follows from here. Returns an unsubscribe.
 */
export function onIdReplaced(listener: IdListener): () => void {
  idListeners.add(listener);
  return () => idListeners.delete(listener);
}

export type NewSkill = Pick<Skill, "name" | "description" | "category" | "systemPrompt" | "tier">;
export type NewAssistant = Omit<
  Assistant,
  "id" | "createdAt" | "trigger" | "triggerConfig" | "selectedTools" | "runCount"
> &
  Partial<Pick<Assistant, "trigger" | "triggerConfig" | "selectedTools" | "runCount">>;
export type NewAutomation = Omit<Automation, "id" | "createdAt">;
export type NewTool = Pick<Tool, "name" | "toolType" | "color" | "letter" | "connected">;

export interface LibraryState extends Lists {
  hydrated: boolean;
  hydrate(): Promise<void>;
  addSkill(fields: NewSkill): Skill;
  updateSkill(id: string, changes: Partial<Skill>): void;
  removeSkill(id: string): void;
  publishSkill(id: string): void;
  addAssistant(fields: NewAssistant): Assistant;
  updateAssistant(id: string, changes: Partial<Assistant>): void;
  removeAssistant(id: string): void;
  addAutomation(fields: NewAutomation): Automation;
  updateAutomation(id: string, changes: Partial<Automation>): void;
  removeAutomation(id: string): void;
  addTool(fields: NewTool): Tool;
  updateTool(id: string, changes: Partial<Tool>): void;
  removeTool(id: string): void;
}

const api = {
  skills: skillsApi,
  assistants: assistantsApi,
  automations: automationsApi,
  tools: toolsApi,
};

/** A cached list; a missing or unparsable value reads as empty. */
export function readList<T>(key: string): T[] {
  const value = localSettings.readJson<unknown>(key, []);
  return Array.isArray(value) ? (value as T[]) : [];
}

/** Starts a Gateway request without waiting; a failure is logged under `what`. */
function fireAndLog(what: string, request: () => Promise<unknown>): void {
  request().catch((error: unknown) => console.warn(`[localData] ${what} failed:`, error));
}

function writeAssistants(assistants: Assistant[]): void {
  localSettings.writeJson(LIBRARY_KEYS.assistants, assistants.map(withoutWebhookSecret));
}

function writeList<K extends Kind>(kind: K, list: Lists[K]): void {
  if (kind === "assistants") writeAssistants(list as Assistant[]);
  else localSettings.writeJson(LIBRARY_KEYS[kind], list);
}

function only<T extends object>(changes: T, keys: (keyof T)[]): Partial<T> {
  const picked: Partial<T> = {};
  for (const key of keys) if (changes[key] !== undefined) picked[key] = changes[key];
  return picked;
}

export function createLibraryStore() {
  return create<LibraryState>()((set, get) => {
    /** Writes the whole list before publishing, so the stored list always equals the state. */
    function commit<K extends Kind>(kind: K, list: Lists[K]): void {
      writeList(kind, list);
      set({ [kind]: list } as unknown as Partial<LibraryState>);
    }

    function append<K extends Kind>(kind: K, item: Lists[K][number]): void {
      commit(kind, [...get()[kind], item] as Lists[K]);
    }

    function patch<K extends Kind>(kind: K, id: string, changes: Partial<Lists[K][number]>): void {
      const list = get()[kind] as { id: string }[];
      commit(kind, list.map((r) => (r.id === id ? { ...r, ...changes } : r)) as Lists[K]);
    }

    function drop(
      kind: Kind,
      id: string,
      what: string,
      remove: (id: string) => Promise<unknown>,
    ): void {
      const list = get()[kind] as { id: string }[];
      commit(kind, list.filter((r) => r.id !== id) as Lists[typeof kind]);
      if (!isTemporaryId(id)) fireAndLog(`${what} delete`, () => remove(id));
    }

    /** Gives the record the Gateway's id once its create reply arrives, if it is still there. */
    function settleCreate<K extends Kind>(
      kind: K,
      tmpId: string,
      reply: { id?: unknown; created_at?: unknown } | null,
    ): string | null {
      const newId = typeof reply?.id === "string" ? reply.id : null;
      const list = get()[kind] as { id: string; createdAt?: string }[];
      if (!newId || !list.some((r) => r.id === tmpId)) return null;
      // Tools keep their own time; the others take the Gateway's when it sends one.
      const createdAt =
        kind !== "tools" && typeof reply?.created_at === "string" ? reply.created_at : null;
      const updated = list.map((r) =>
        r.id !== tmpId ? r : createdAt ? { ...r, id: newId, createdAt } : { ...r, id: newId },
      );
      replacedIds.set(tmpId, newId);
      commit(kind, updated as Lists[K]);
      for (const listener of idListeners) listener(kind, tmpId, newId);
      return newId;
    }

    function retargetTabs(
      field: "assistantId" | "automationId",
      tmpId: string,
      newId: string,
    ): void {
      const tabs = useTabsStore.getState();
      for (const tab of tabs.tabs) {
        if (tab.data?.[field] === tmpId)
          tabs.updateTab(tab.id, { data: { ...tab.data, [field]: newId } });
      }
    }

    return {
      skills: readList<Skill>(LIBRARY_KEYS.skills),
      assistants: readList<Assistant>(LIBRARY_KEYS.assistants),
      automations: readList<Automation>(LIBRARY_KEYS.automations),
      tools: readList<Tool>(LIBRARY_KEYS.tools),
      hydrated: false,

      async hydrate() {
        const settled = await Promise.allSettled([
          api.skills.list(),
          api.assistants.list(),
          api.automations.list(),
          api.tools.list(),
        ]);
        try {
          if (settled.every((s) => s.status === "rejected")) {
            throw (settled[0] as PromiseRejectedResult).reason;
          }
          // A kind the Gateway cannot list counts as empty; one it answers
          // with a malformed list keeps the whole offline cache.
          const [skillList, assistantList, automationList, toolList] = settled.map((s) => {
            if (s.status === "fulfilled") return s.value;
            if (s.reason instanceof GatewayError && s.reason.kind === "malformed") throw s.reason;
            return [];
          });
          const details = await Promise.all(
            skillList.map((item) => {
              const id = (item as { id?: unknown } | null)?.id;
              return api.skills.get(String(id)).catch(() => null);
            }),
          );
          const lists: Lists = {
            skills: skillList.map((item, i) => skillFromGateway(item, details[i])),
            assistants: assistantList.map(assistantFromGateway),
            automations: automationList.map(automationFromGateway),
            tools: toolList.map(toolFromGateway),
          };
          for (const kind of ["skills", "assistants", "automations", "tools"] as const)
            writeList(kind, lists[kind]);
          set({ ...lists, hydrated: true });
        } catch (error) {
          console.warn("[localData] hydrate failed, keeping offline cache:", error);
          set({ hydrated: true });
        }
      },

      addSkill(fields) {
        const skill: Skill = { ...fields, id: temporaryId(), createdAt: nowIso() };
        append("skills", skill);
        const body = {
          name: skill.name,
          slug: skillSlug(skill.name),
          description: skill.description,
          category: skill.category,
          systemPrompt: skill.systemPrompt,
        };
        api.skills.create(body).then(
          (reply) => settleCreate("skills", skill.id, reply),
          (error: unknown) => console.warn("[localData] skill create failed:", error),
        );
        return skill;
      },

      updateSkill(id, changes) {
        patch("skills", id, changes);
        if (isTemporaryId(id)) return;
        const body: Record<string, unknown> = {};
        if (changes.name) body.name = changes.name;
        if (changes.description !== undefined) body.description = changes.description;
        if (changes.category !== undefined) body.category = changes.category;
        if (Object.keys(body).length > 0)
          fireAndLog("skill update", () => api.skills.update(id, body));
        if (changes.systemPrompt !== undefined) {
          const prompt = changes.systemPrompt;
          fireAndLog("skill version create", () =>
            api.skills.createVersion(id, { systemPrompt: prompt }),
          );
        }
      },

      removeSkill(id) {
        drop("skills", id, "skill", api.skills.delete);
      },

      publishSkill(id) {
        if (isTemporaryId(id)) return;
        fireAndLog("skill publish", () => api.skills.publish(id));
      },

      addAssistant(fields) {
        const assistant: Assistant = {
          ...fields,
          trigger: fields.trigger ?? "manual",
          triggerConfig: fields.triggerConfig ?? {},
          selectedTools: fields.selectedTools ?? [],
          runCount: fields.runCount ?? 0,
          id: temporaryId(),
          createdAt: nowIso(),
        };
        append("assistants", assistant);
        const body = {
          name: assistant.name,
          description: assistant.description,
          systemPrompt: assistant.systemPrompt,
          tools: assistant.selectedTools,
          skills: [],
          modelPreference: null,
          triggerType: assistant.trigger,
          triggerConfig: assistant.triggerConfig,
        };
        api.assistants.create(body).then(
          (reply) => {
            const newId = settleCreate("assistants", assistant.id, reply);
            if (!newId) return;
            fileSecret(assistant.id, undefined);
            retargetTabs("assistantId", assistant.id, newId);
          },
          (error: unknown) => console.warn("[localData] assistant create failed:", error),
        );
        return assistant;
      },

      updateAssistant(id, changes) {
        patch("assistants", id, changes);
        if (isTemporaryId(id)) return;
        if (changes.status !== undefined) {
          if (changes.status === "active")
            fireAndLog("activate", () => api.assistants.activate(id));
          else fireAndLog("pause", () => api.assistants.pause(id));
        }
        const body: Record<string, unknown> = {
          ...only(changes, ["name", "description", "systemPrompt"]),
          ...(changes.selectedTools !== undefined ? { tools: changes.selectedTools } : {}),
          ...(changes.trigger !== undefined ? { triggerType: changes.trigger } : {}),
          ...(changes.triggerConfig !== undefined ? { triggerConfig: changes.triggerConfig } : {}),
        };
        if (Object.keys(body).length > 0)
          fireAndLog("assistant update", () => api.assistants.update(id, body));
      },

      removeAssistant(id) {
        drop("assistants", id, "assistant", api.assistants.delete);
      },

      addAutomation(fields) {
        const automation: Automation = { ...fields, id: temporaryId(), createdAt: nowIso() };
        append("automations", automation);
        const body = {
          name: automation.name,
          description: automation.description,
          systemPrompt: automation.systemPrompt,
          tools: automation.tools,
          skills: [],
          channels: automation.channels,
          modelPreference: null,
          scheduleCron: automation.scheduleCron,
          scheduleTimezone: "UTC",
        };
        api.automations.create(body).then(
          (reply) => {
            const newId = settleCreate("automations", automation.id, reply);
            if (newId) retargetTabs("automationId", automation.id, newId);
          },
          (error: unknown) => console.warn("[localData] automation create failed:", error),
        );
        return automation;
      },

      updateAutomation(id, changes) {
        patch("automations", id, changes);
        if (isTemporaryId(id)) return;
        if (changes.status !== undefined) {
          if (changes.status === "active")
            fireAndLog("activate", () => api.automations.activate(id));
          else fireAndLog("pause", () => api.automations.pause(id));
        }
        const body = only(changes, [
          "name",
          "description",
          "systemPrompt",
          "scheduleCron",
          "channels",
          "tools",
        ]);
        if (Object.keys(body).length > 0)
          fireAndLog("automation update", () => api.automations.update(id, body));
      },

      removeAutomation(id) {
        drop("automations", id, "automation", api.automations.delete);
      },

      addTool(fields) {
        const tool: Tool = { ...fields, id: temporaryId(), createdAt: nowIso() };
        append("tools", tool);
        api.tools
          .create({ name: tool.name, toolType: tool.toolType, config: {}, permissions: {} })
          .then(
            (reply) => settleCreate("tools", tool.id, reply),
            (error: unknown) => console.warn("[localData] tool create failed:", error),
          );
        return tool;
      },

      updateTool(id, changes) {
        patch("tools", id, changes);
      },

      removeTool(id) {
        drop("tools", id, "tool", api.tools.delete);
      },
    };
  });
}

export const useLocalData = createLibraryStore();
export const localData = useLocalData;

/** Puts webhook secrets filed in protected storage back into the cached assistants. */
export function restoreWebhookSecrets(store = useLocalData): Promise<void> {
  return restoreSecrets(store);
}
