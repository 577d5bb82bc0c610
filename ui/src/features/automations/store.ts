// The automations store. Status changes go through the Gateway's activate
// and pause routes; the clock fields, frequency and run counts stay local.
import { nowIso } from "../../platform/gateway/fields";
import { localSettings } from "../../platform/settings/local-settings";
import { createRecordStore, takeCreatedAt } from "../../records/record-store";
import { sendAll, statusRequest } from "../../records/requests";
import { automations } from "./api";
import { localTimeZone } from "./schedule";
import { automationFromGateway, type Automation, type NewAutomation } from "./records";

const SENT_FIELDS = [
  "name",
  "description",
  "systemPrompt",
  "scheduleCron",
  "scheduleTimezone",
  "channels",
  "tools",
] as const;

function sendUpdate(id: string, changes: Partial<Automation>): Promise<unknown> | undefined {
  const body: Record<string, unknown> = {};
  for (const key of SENT_FIELDS) if (changes[key] !== undefined) body[key] = changes[key];
  return sendAll([
    statusRequest(automations, id, changes.status),
    Object.keys(body).length > 0 ? automations.update(id, body) : undefined,
  ]);
}

/** A store of its own, for tests; the app uses `useAutomations`. */
export function createAutomationStore() {
  return createRecordStore<Automation, NewAutomation>({
    name: "automation",
    storage: localSettings,
    storageKey: "zenlark_automations",
    draft: (fields) => ({ ...fields, createdAt: nowIso() }),
    list: () => automations.list(),
    fromGateway: (items) => items.map(automationFromGateway),
    create: (automation) =>
      automations.create({
        name: automation.name,
        description: automation.description,
        systemPrompt: automation.systemPrompt,
        tools: automation.tools,
        skills: [],
        channels: automation.channels,
        modelPreference: null,
        scheduleCron: automation.scheduleCron,
        scheduleTimezone: automation.scheduleTimezone ?? localTimeZone(),
        // Created as the editor shows it, so "Active" there runs.
        status: automation.status === "active" ? "active" : "paused",
      }),
    update: sendUpdate,
    remove: (id) => automations.delete(id),
    settle: takeCreatedAt,
  });
}

export const useAutomations = createAutomationStore();
