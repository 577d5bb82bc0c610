// The assistants store. Status changes go through the Gateway's activate and
// pause routes; run counts and last-run states stay local. Webhook secrets
// are filed in protected storage, never in the cached list.
import { nowIso } from "../../platform/gateway/fields";
import { localSettings } from "../../platform/settings/local-settings";
import { createRecordStore, takeCreatedAt } from "../../records/record-store";
import { sendAll, statusRequest } from "../../records/requests";
import { assistants } from "./api";
import { assistantFromGateway, type Assistant, type NewAssistant } from "./records";
import { forgetSecretsOfRemoved, restoreSecrets, withoutWebhookSecret } from "./webhook-secrets";

function sendUpdate(id: string, changes: Partial<Assistant>): Promise<unknown> | undefined {
  const body: Record<string, unknown> = {};
  for (const key of ["name", "description", "systemPrompt"] as const)
    if (changes[key] !== undefined) body[key] = changes[key];
  if (changes.selectedTools !== undefined) body.tools = changes.selectedTools;
  if (changes.trigger !== undefined) body.triggerType = changes.trigger;
  if (changes.triggerConfig !== undefined) body.triggerConfig = changes.triggerConfig;
  return sendAll([
    statusRequest(assistants, id, changes.status),
    Object.keys(body).length > 0 ? assistants.update(id, body) : undefined,
  ]);
}

/** A store of its own, for tests; the app uses `useAssistants`. */
export function createAssistantStore() {
  const store = createRecordStore<Assistant, NewAssistant>({
    name: "assistant",
    storage: localSettings,
    storageKey: "zenlark_assistants",
    toStored: withoutWebhookSecret,
    draft: (fields) => ({
      ...fields,
      trigger: fields.trigger ?? "manual",
      triggerConfig: fields.triggerConfig ?? {},
      selectedTools: fields.selectedTools ?? [],
      runCount: fields.runCount ?? 0,
      createdAt: nowIso(),
    }),
    list: () => assistants.list(),
    fromGateway: (items) => items.map(assistantFromGateway),
    create: (assistant) =>
      assistants.create({
        name: assistant.name,
        description: assistant.description,
        systemPrompt: assistant.systemPrompt,
        tools: assistant.selectedTools,
        skills: [],
        modelPreference: null,
        triggerType: assistant.trigger,
        triggerConfig: assistant.triggerConfig,
        // Created as the editor shows it, so "Active" there runs.
        status: assistant.status === "active" ? "active" : "paused",
      }),
    update: sendUpdate,
    remove: (id) => assistants.delete(id),
    settle: takeCreatedAt,
  });
  // The acknowledged record's secret is filed under its new id as the list is
  // written, and the temporary id's goes with the rest of the removed.
  forgetSecretsOfRemoved(store);
  return store;
}

export const useAssistants = createAssistantStore();

/** Puts webhook secrets filed in protected storage back into the assistants. */
export function restoreWebhookSecrets(store = useAssistants): Promise<void> {
  return restoreSecrets(store);
}
