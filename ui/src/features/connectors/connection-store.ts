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
  /**
   * None when the key is missing or its text is not a JSON object. Rejects
   * when the secrets cannot be read: a record without them would pass for
   * one that has none.
   */
  readConnection(id: string): Promise<ConnectionRecord | null>;
  /**
   * Replaces the record; of its secrets, those it carries replace what is
   * filed and those it leaves out stay filed. Rejects (leaving the old
   * record) if the secrets cannot be read or stored.
   */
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

/** The secret members `source` carries; one left undefined is not carried. */
function secretsOf(source: ConnectionSecrets): ConnectionSecrets {
  const found: ConnectionSecrets = {};
  if (source.apiKey !== undefined) found.apiKey = source.apiKey;
  if (source.envVars !== undefined) found.envVars = source.envVars;
  return found;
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

  async function readSecrets(key: string): Promise<ConnectionSecrets> {
    let text: string | null;
    try {
      text = await secrets.get(key);
    } catch (error) {
      const reason = error instanceof Error ? error.message : String(error);
      throw new Error(`Could not read the connection's secrets: ${reason}`, { cause: error });
    }
    return secretsOf(parseObject(text) ?? {});
  }

  async function read(id: string): Promise<ConnectionRecord | null> {
    const stored = parseObject(settings.getItem(CONNECTION_PREFIX + id));
    if (!stored) return null;
    return { ...stored, ...(await readSecrets(CONNECTION_PREFIX + id)) } as ConnectionRecord;
  }

  async function write(id: string, record: ConnectionRecord): Promise<void> {
    const plain = { ...record };
    delete plain.apiKey;
    delete plain.envVars;
    const key = CONNECTION_PREFIX + id;
    // Secrets an older build left in the text move out with the next write.
    const legacy = secretsOf(parseObject(settings.getItem(key)) ?? {});
    const changes = secretsOf(record);
    // Secrets first: if filing them fails, the old record (possibly still
    // carrying them in its text) is left as it was.
    if (Object.keys(legacy).length > 0 || Object.keys(changes).length > 0) {
      const filed = { ...legacy, ...(await readSecrets(key)), ...changes };
      await secrets.set(key, JSON.stringify(filed));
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
