// The only code that touches connection records. The JSON text in the local
// settings store never carries the connector's key or environment values;
// those are filed in protected storage under the same name.
import { localSettings, type LocalSettings } from "../../platform/settings/local-settings";
import { secretStore, type SecretStore } from "../../platform/settings/secret-store";

export interface ConnectionRecord {
  name?: string;
  type?: string;
  serverUrl?: string;
  apiKey?: string;
  envVars?: Record<string, string>;
  mcpTools?: string[];
  command?: string;
}

interface ConnectionSecrets {
  apiKey?: string;
  envVars?: Record<string, string>;
}

export const CONNECTION_PREFIX = "zenlark_conn_";

export interface ConnectionStore {
  /** None when the key is missing or its text is not a JSON object. */
  readConnection(id: string): Promise<ConnectionRecord | null>;
  /** Replaces the record and its secrets; rejects (leaving the old record) if the secrets cannot be stored. */
  writeConnection(id: string, record: ConnectionRecord): Promise<void>;
  /** Moves record and secrets to `newId`; nothing happens when `oldId` has no record. */
  moveConnection(oldId: string, newId: string): Promise<void>;
  /** Forgets the record and its secrets. */
  deleteConnection(id: string): Promise<void>;
}

function parseObject(text: string | null): Record<string, unknown> | null {
  if (!text) return null;
  try {
    const value: unknown = JSON.parse(text);
    return typeof value === "object" && value !== null && !Array.isArray(value)
      ? (value as Record<string, unknown>)
      : null;
  } catch {
    return null;
  }
}

export function createConnectionStore(
  settings: LocalSettings = localSettings,
  secrets: SecretStore = secretStore,
): ConnectionStore {
  // Operations run one after another: a move that follows a write (the
  // Gateway's id arriving while the new record's secrets are being filed)
  // must see that write.
  let tail: Promise<unknown> = Promise.resolve();
  function serial<T>(op: () => Promise<T>): Promise<T> {
    const next = tail.then(op, op);
    tail = next.catch(() => undefined);
    return next;
  }

  async function read(id: string): Promise<ConnectionRecord | null> {
    const stored = parseObject(settings.getItem(CONNECTION_PREFIX + id));
    if (!stored) return null;
    const record = stored as ConnectionRecord;
    let filed: ConnectionSecrets | null = null;
    try {
      filed = parseObject(await secrets.get(CONNECTION_PREFIX + id)) as ConnectionSecrets | null;
    } catch (error) {
      console.warn(
        "[connections] secret read failed:",
        error instanceof Error ? error.message : error,
      );
    }
    if (!filed) return record;
    const merged: ConnectionRecord = { ...record };
    if (filed.apiKey !== undefined) merged.apiKey = filed.apiKey;
    if (filed.envVars !== undefined) merged.envVars = filed.envVars;
    return merged;
  }

  async function write(id: string, record: ConnectionRecord): Promise<void> {
    const { apiKey, envVars, ...plain } = record;
    const key = CONNECTION_PREFIX + id;
    // Secrets first: if filing them fails, the old record (possibly still
    // carrying them in its text) is left as it was.
    if (apiKey !== undefined || envVars !== undefined) {
      const filed: ConnectionSecrets = {};
      if (apiKey !== undefined) filed.apiKey = apiKey;
      if (envVars !== undefined) filed.envVars = envVars;
      await secrets.set(key, JSON.stringify(filed));
    } else {
      await secrets.delete(key);
    }
    settings.setItem(key, JSON.stringify(plain));
  }

  return {
    readConnection: (id) => serial(() => read(id)),
    writeConnection: (id, record) => serial(() => write(id, record)),
    moveConnection: (oldId, newId) =>
      serial(async () => {
        const record = await read(oldId);
        if (!record) return;
        await write(newId, record);
        settings.removeItem(CONNECTION_PREFIX + oldId);
        await secrets.delete(CONNECTION_PREFIX + oldId);
      }),
    deleteConnection: (id) =>
      serial(async () => {
        settings.removeItem(CONNECTION_PREFIX + id);
        await secrets.delete(CONNECTION_PREFIX + id);
      }),
  };
}

export const connectionStore: ConnectionStore = createConnectionStore();
export const { readConnection, writeConnection, moveConnection, deleteConnection } =
  connectionStore;
