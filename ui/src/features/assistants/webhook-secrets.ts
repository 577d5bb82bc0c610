// Webhook secrets live in protected storage, filed under the assistant's id;
// the cached assistants list never carries them.
import type { StoreApi } from "zustand";
import { secretStore } from "../../platform/settings/secret-store";
import type { Assistant } from "./records";

const WEBHOOK_SECRET_PREFIX = "zenlark_webhook_secret_";

// What is filed, so that a rewrite of the list only touches secrets that changed.
const filedSecrets = new Map<string, string>();

/** Files `secret` for `id`, or removes what was filed when there is none. */
function fileSecret(id: string, secret: string | undefined): void {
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

/**
 * Deletes the secret of every assistant that leaves the list: deleted here
 * (a temporary one at once), gone from the Gateway's list, or renamed to its
 * Gateway id. A delete the Gateway refuses puts the record back, and the
 * next write of the list files its secret again. Returns the unsubscribe.
 */
export function forgetSecretsOfRemoved(store: StoreApi<{ records: Assistant[] }>): () => void {
  return store.subscribe((state, previous) => {
    if (state.records === previous.records) return;
    const kept = new Set(state.records.map((a) => a.id));
    for (const { id } of previous.records) {
      if (kept.has(id)) continue;
      filedSecrets.delete(id);
      // Unconditionally: one filed by an earlier session may not be restored yet.
      secretStore
        .delete(WEBHOOK_SECRET_PREFIX + id)
        .catch((error: unknown) => console.warn("[records] webhook secret delete failed:", error));
    }
  });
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
