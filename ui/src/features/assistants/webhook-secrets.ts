// Webhook secrets live in protected storage, filed under the assistant's id;
// the cached assistants list never carries them.
import type { StoreApi } from "zustand";
import { secretStore } from "../../platform/settings/secret-store";
import type { Assistant } from "./records";

const WEBHOOK_SECRET_PREFIX = "zenlark_webhook_secret_";

// What is filed, so that a rewrite of the list only touches secrets that changed.
const filedSecrets = new Map<string, string>();

/** Files `secret` for `id`, or removes what was filed when there is none. */
export function fileSecret(id: string, secret: string | undefined): void {
  if (secret) {
    if (filedSecrets.get(id) === secret) return;
    filedSecrets.set(id, secret);
    secretStore
      .set(WEBHOOK_SECRET_PREFIX + id, secret)
      .catch((error: unknown) => console.warn("[records] webhook secret store failed:", error));
  } else if (filedSecrets.has(id)) {
    filedSecrets.delete(id);
    secretStore.delete(WEBHOOK_SECRET_PREFIX + id).catch(() => undefined);
  }
}

/** Files the assistant's secret and gives back the record as the cache may hold it. */
export function withoutWebhookSecret(assistant: Assistant): Assistant {
  fileSecret(assistant.id, assistant.triggerConfig?.secret);
  if (assistant.triggerConfig?.secret === undefined) return assistant;
  const triggerConfig = { ...assistant.triggerConfig };
  delete triggerConfig.secret;
  return { ...assistant, triggerConfig };
}

export async function restoreSecrets(store: StoreApi<{ records: Assistant[] }>): Promise<void> {
  const found = await Promise.all(
    store.getState().records.map(async (a) => {
      try {
        return [a.id, await secretStore.get(WEBHOOK_SECRET_PREFIX + a.id)] as const;
      } catch {
        return [a.id, null] as const;
      }
    }),
  );
  const secrets = new Map(
    found.filter((entry): entry is readonly [string, string] => entry[1] !== null),
  );
  if (secrets.size === 0) return;
  for (const [id, secret] of secrets) filedSecrets.set(id, secret);
  store.setState((state) => ({
    records: state.records.map((a) =>
      secrets.has(a.id) && a.triggerConfig?.secret === undefined
        ? { ...a, triggerConfig: { ...a.triggerConfig, secret: secrets.get(a.id) } }
        : a,
    ),
  }));
}
