// One App store per record kind (skills, assistants, automations, tools),
// made by one factory so that every kind follows the same rules:
// - a change applies locally at once and is written to the cache before it
//   is published, so the cached list always equals the state; the Gateway
//   request follows without being awaited;
// - a new record carries a temporary id until the Gateway acknowledges its
//   create; edits made meanwhile are sent once it has, and nothing is sent
//   for a record the Gateway never acknowledged;
// - a failed write leaves the record failed with the Gateway's error until
//   `retry` re-sends it: a failed create or update keeps the local values,
//   a failed delete puts the record back where it was.
import { create, type StoreApi, type UseBoundStore } from "zustand";
import { hydrateTogether, type Hydration } from "./hydrate";
import { SyncBook } from "./sync-book";
import type { SyncState } from "./sync-state";
import { isTemporaryId, temporaryId } from "./temporary-id";
import { errorText } from "../platform/error-text";

/** The local settings store, or any store of JSON values by key. */
export interface JsonStorage {
  readJson<V>(key: string, fallback: V): V;
  writeJson(key: string, value: unknown): void;
}

/** The Gateway's reply to a create, of which `id` is needed. */
export interface CreateReply {
  id?: unknown;
  created_at?: unknown;
}

export type IdListener = (temporaryId: string, gatewayId: string) => void;

/** What makes one kind of record: its cache key and its Gateway operations. */
export interface RecordKind<T extends { id: string }, Draft> {
  /** Names the kind in log lines ("skill"). */
  name: string;
  storage: JsonStorage;
  storageKey: string;
  /** The record as the cache may hold it (for instance without its secrets). */
  toStored?: (record: T) => T;
  /** The new record, without id, from what the user entered. */
  draft: (fields: Draft) => Omit<T, "id">;
  list: () => Promise<unknown>;
  /** Throws on a malformed item, which keeps the cache. */
  fromGateway: (items: unknown[]) => T[] | Promise<T[]>;
  create: (record: T) => Promise<CreateReply | null | undefined>;
  /** Sends what the changed fields call for; undefined when they are local only. */
  update?: (id: string, changes: Partial<T>) => Promise<unknown> | undefined;
  remove: (id: string) => Promise<unknown>;
  /** The acknowledged record, already carrying the Gateway's id. */
  settle?: (record: T, reply: CreateReply) => T;
}

export interface RecordState<T, Draft> {
  records: T[];
  /** The records that are not synced, by id; a missing id is synced. */
  sync: Readonly<Record<string, SyncState>>;
  hydrated: boolean;
  /** Reads the cache again (once the settings snapshot has arrived). */
  load(): void;
  /** Replaces the list with the Gateway's, keeping unsaved local work; offline keeps the cache. */
  hydrate(): Promise<void>;
  create(fields: Draft): T;
  update(id: string, changes: Partial<T>): void;
  remove(id: string): void;
  /** Re-sends the record's failed write; does nothing for a record that has none. */
  retry(id: string): void;
}

export type RecordStore<T, Draft> = UseBoundStore<StoreApi<RecordState<T, Draft>>> & {
  /** Called once per acknowledged create; returns the unsubscribe. */
  onIdReplaced(listener: IdListener): () => void;
  /** The id a record carries now: the Gateway's for a replaced temporary one. */
  currentId(id: string): string;
  /** For `hydrateTogether`, which reloads several kinds as one. */
  hydration: Hydration;
};

const NOT_SAVED = "Not saved to the Gateway yet";

/** For `settle`: the record takes the Gateway's creation time when the reply has one. */
export function takeCreatedAt<T extends { createdAt: string }>(record: T, reply: CreateReply): T {
  const createdAt = reply.created_at;
  return typeof createdAt === "string" && createdAt !== "" ? { ...record, createdAt } : record;
}

function pick<T>(record: T, keys: Iterable<keyof T>): Partial<T> {
  const picked: Partial<T> = {};
  for (const key of keys) picked[key] = record[key];
  return picked;
}

function insertAt<T>(list: T[], index: number, item: T): T[] {
  const at = Math.min(index, list.length);
  return [...list.slice(0, at), item, ...list.slice(at)];
}

export function createRecordStore<T extends { id: string }, Draft>(
  kind: RecordKind<T, Draft>,
): RecordStore<T, Draft> {
  const book = new SyncBook<T>();
  const replaced = new Map<string, string>();
  const listeners = new Set<IdListener>();
  const currentId = (id: string) => replaced.get(id) ?? id;
  const records = () => store.getState().records;
  const warn = (write: string, error: unknown) =>
    console.warn(`[records] ${kind.name} ${write} failed:`, error);

  function cached(): Pick<RecordState<T, Draft>, "records" | "sync"> {
    const value = kind.storage.readJson<unknown>(kind.storageKey, []);
    const list = Array.isArray(value) ? (value as T[]) : [];
    // A temporary id in the cache is a create the Gateway never acknowledged.
    for (const record of list)
      if (isTemporaryId(record.id) && !book.has(record.id))
        book.fail(record.id, { write: "create" }, NOT_SAVED);
    return { records: list, sync: book.states() };
  }

  function commit(list: T[], extra: Partial<RecordState<T, Draft>> = {}): void {
    kind.storage.writeJson(kind.storageKey, kind.toStored ? list.map(kind.toStored) : list);
    store.setState({ records: list, sync: book.states(), ...extra });
  }

  function publishSync(): void {
    store.setState({ sync: book.states() });
  }

  function emitIdReplaced(tempId: string, gatewayId: string): void {
    for (const listener of [...listeners]) {
      try {
        listener(tempId, gatewayId);
      } catch (error) {
        console.error(`[records] ${kind.name} id listener failed:`, error);
      }
    }
  }

  function sendCreate(record: T): void {
    book.begin(record.id, "create");
    kind.create(record).then(
      (reply) => settleCreate(record.id, reply),
      (error: unknown) => createFailed(record.id, error),
    );
  }

  function settleCreate(tempId: string, reply: CreateReply | null | undefined): void {
    const gatewayId = typeof reply?.id === "string" && reply.id !== "" ? reply.id : null;
    if (!reply || !gatewayId) {
      createFailed(tempId, new Error("The Gateway's create reply carries no id"));
      return;
    }
    const removed = book.takeRemoved(tempId);
    book.end(tempId, "create");
    book.rename(tempId, gatewayId);
    replaced.set(tempId, gatewayId);
    if (removed) {
      sendDelete({ ...removed.record, id: gatewayId }, removed.index);
      publishSync();
    } else {
      const local = records().find((r) => r.id === tempId);
      if (local) {
        const acknowledged = { ...local, id: gatewayId };
        const settled = kind.settle ? kind.settle(acknowledged, reply) : acknowledged;
        const held = book.takeHeld(gatewayId);
        if (held.size > 0) sendUpdate(settled, held);
        // A reload that raced the create may already list the record; the local one is newer.
        commit(
          records()
            .filter((r) => r.id !== gatewayId)
            .map((r) => (r.id === tempId ? settled : r)),
        );
      }
    }
    emitIdReplaced(tempId, gatewayId);
  }

  function createFailed(tempId: string, error: unknown): void {
    warn("create", error);
    const removed = book.takeRemoved(tempId);
    book.end(tempId, "create");
    if (!removed) book.fail(tempId, { write: "create" }, errorText(error));
    publishSync();
  }

  function sendUpdate(record: T, keys: ReadonlySet<keyof T>): void {
    const { id } = record;
    const request = keys.size > 0 ? kind.update?.(id, pick(record, keys)) : undefined;
    if (!request) return;
    book.begin(id, "update");
    request.then(
      () => {
        book.end(id, "update");
        book.delivered(id, keys);
        publishSync();
      },
      (error: unknown) => {
        warn("update", error);
        book.end(id, "update");
        // An update to a record deleted meanwhile has nothing left to save.
        if (records().some((r) => r.id === id))
          book.fail(id, { write: "update", keys }, errorText(error));
        publishSync();
      },
    );
  }

  function sendDelete(record: T, index: number): void {
    const { id } = record;
    book.begin(id, "delete");
    kind.remove(id).then(
      () => {
        book.forget(id);
        // A reload during the delete may have listed the record again.
        commit(records().filter((r) => r.id !== id));
      },
      (error: unknown) => {
        warn("delete", error);
        book.end(id, "delete");
        book.fail(id, { write: "delete" }, errorText(error));
        const list = records();
        commit(list.some((r) => r.id === id) ? list : insertAt(list, index, record));
      },
    );
  }

  function publishHydrated(incoming: T[]): void {
    const local = new Map(records().map((r) => [r.id, r]));
    const fromGateway = incoming
      .filter((r) => !book.deleting(r.id))
      .map((r) => {
        const failed = book.failed(r.id);
        const mine = local.get(r.id);
        // Fields whose update failed stay as the user left them, still to be sent.
        return failed?.write === "update" && mine ? { ...r, ...pick(mine, failed.keys) } : r;
      });
    const unsaved = records().filter((r) => isTemporaryId(r.id));
    const listed = new Set(incoming.map((r) => r.id));
    book.retain((id) => listed.has(id) || isTemporaryId(id));
    commit([...fromGateway, ...unsaved], { hydrated: true });
  }

  const hydration: Hydration = {
    list: () => kind.list(),
    async prepare(items) {
      const incoming = await kind.fromGateway(items);
      return () => publishHydrated(incoming);
    },
    keep: () => store.setState({ hydrated: true }),
  };

  const store = create<RecordState<T, Draft>>()(() => ({
    ...cached(),
    hydrated: false,

    load() {
      store.setState(cached());
    },

    hydrate: () => hydrateTogether([hydration]),

    create(fields) {
      const record = { ...kind.draft(fields), id: temporaryId() } as T;
      sendCreate(record);
      commit([...records(), record]);
      return record;
    },

    update(id, changes) {
      const current = currentId(id);
      const list = records();
      const index = list.findIndex((r) => r.id === current);
      if (index < 0) return;
      const record: T = { ...list[index], ...changes, id: current };
      const keys = new Set(Object.keys(changes) as (keyof T)[]);
      keys.delete("id");
      if (!isTemporaryId(current)) sendUpdate(record, keys);
      else if (book.inFlight(current)) book.hold(current, keys);
      commit(list.map((r, i) => (i === index ? record : r)));
    },

    remove(id) {
      const current = currentId(id);
      const list = records();
      const index = list.findIndex((r) => r.id === current);
      if (index < 0) return;
      const record = list[index];
      if (!isTemporaryId(current)) sendDelete(record, index);
      else if (book.inFlight(current)) book.markRemoved(current, { record, index });
      else book.forget(current);
      commit(list.filter((_, i) => i !== index));
    },

    retry(id) {
      const current = currentId(id);
      const failed = book.failed(current);
      const list = records();
      const index = list.findIndex((r) => r.id === current);
      if (!failed || index < 0) return;
      const record = list[index];
      if (failed.write === "delete") {
        sendDelete(record, index);
        commit(list.filter((_, i) => i !== index));
        return;
      }
      if (failed.write === "create") sendCreate(record);
      else sendUpdate(record, new Set(failed.keys));
      publishSync();
    },
  }));

  return Object.assign(store, {
    onIdReplaced(listener: IdListener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
    currentId,
    hydration,
  });
}
