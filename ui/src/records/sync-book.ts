// The writes each record has in flight or left failed, from which its sync
// state follows: pending while any write is in flight, otherwise failed while
// a failed write waits for a retry, otherwise synced.
import { SYNCED, type SyncState, type WriteKind } from "./sync-state";

/** What a retry re-sends; an update re-sends the current values of these fields. */
export type FailedWrite<T> =
  | { write: "create" }
  | { write: "update"; keys: ReadonlySet<keyof T> }
  | { write: "delete" };

/** A record removed while its create was in flight, with the place it held. */
export interface Removed<T> {
  record: T;
  index: number;
}

interface Entry<T> {
  inFlight: number;
  deleting: boolean;
  failed: FailedWrite<T> | null;
  error: string;
  /** Fields changed while the record's create was in flight. */
  held: Set<keyof T>;
  removed: Removed<T> | null;
}

function sameState(a: SyncState, b: SyncState): boolean {
  if (a.status !== "failed" || b.status !== "failed") return a.status === b.status;
  return a.write === b.write && a.error === b.error;
}

export class SyncBook<T> {
  private readonly entries = new Map<string, Entry<T>>();
  // The states last handed out, reused while unchanged so that selectors of
  // one record's state do not re-render for another record's change.
  private published: Record<string, SyncState> = {};

  begin(id: string, write: WriteKind): void {
    const entry = this.entry(id);
    entry.inFlight += 1;
    // A create or delete carries everything a failed write would have; an
    // edit of a record whose delete failed means the user keeps it.
    if (write !== "update" || entry.failed?.write === "delete") entry.failed = null;
    if (write === "create") entry.held.clear();
    if (write === "delete") entry.deleting = true;
  }

  /** Closes one write of `id`; later replies for a forgotten record change nothing. */
  end(id: string, write: WriteKind): void {
    const entry = this.entries.get(id);
    if (!entry) return;
    entry.inFlight = Math.max(0, entry.inFlight - 1);
    if (write === "delete") entry.deleting = false;
    this.dropIfIdle(id, entry);
  }

  fail(id: string, failed: FailedWrite<T>, error: string): void {
    const entry = this.entry(id);
    const earlier = entry.failed;
    entry.failed =
      failed.write === "update" && earlier?.write === "update"
        ? { write: "update", keys: new Set([...earlier.keys, ...failed.keys]) }
        : failed;
    entry.error = error;
  }

  /** Fields the Gateway now holds: a failed update no longer needs to send them. */
  delivered(id: string, keys: Iterable<keyof T>): void {
    const entry = this.entries.get(id);
    if (entry?.failed?.write !== "update") return;
    const left = new Set(entry.failed.keys);
    for (const key of keys) left.delete(key);
    entry.failed = left.size > 0 ? { write: "update", keys: left } : null;
    this.dropIfIdle(id, entry);
  }

  failed(id: string): FailedWrite<T> | null {
    return this.entries.get(id)?.failed ?? null;
  }

  inFlight(id: string): boolean {
    return (this.entries.get(id)?.inFlight ?? 0) > 0;
  }

  deleting(id: string): boolean {
    return this.entries.get(id)?.deleting ?? false;
  }

  has(id: string): boolean {
    return this.entries.has(id);
  }

  hold(id: string, keys: Iterable<keyof T>): void {
    const held = this.entry(id).held;
    for (const key of keys) held.add(key);
  }

  takeHeld(id: string): Set<keyof T> {
    const entry = this.entries.get(id);
    const held = new Set(entry?.held ?? []);
    if (entry) {
      entry.held.clear();
      this.dropIfIdle(id, entry);
    }
    return held;
  }

  markRemoved(id: string, removed: Removed<T>): void {
    this.entry(id).removed = removed;
  }

  takeRemoved(id: string): Removed<T> | null {
    const entry = this.entries.get(id);
    const removed = entry?.removed ?? null;
    if (entry) {
      entry.removed = null;
      this.dropIfIdle(id, entry);
    }
    return removed;
  }

  rename(from: string, to: string): void {
    const entry = this.entries.get(from);
    this.entries.delete(from);
    if (entry) this.entries.set(to, entry);
  }

  forget(id: string): void {
    this.entries.delete(id);
  }

  /** Forgets every record that `keep` rejects and that has no write in flight. */
  retain(keep: (id: string) => boolean): void {
    for (const [id, entry] of this.entries)
      if (entry.inFlight === 0 && !keep(id)) this.entries.delete(id);
  }

  /** The states that are not synced, by record id. */
  states(): Record<string, SyncState> {
    const states: Record<string, SyncState> = {};
    for (const [id, entry] of this.entries) {
      const state = this.stateOf(entry);
      if (state === SYNCED) continue;
      const earlier = this.published[id];
      states[id] = earlier && sameState(earlier, state) ? earlier : state;
    }
    this.published = states;
    return states;
  }

  private stateOf(entry: Entry<T>): SyncState {
    if (entry.inFlight > 0) return { status: "pending" };
    if (entry.failed) return { status: "failed", write: entry.failed.write, error: entry.error };
    return SYNCED;
  }

  private entry(id: string): Entry<T> {
    let entry = this.entries.get(id);
    if (!entry) {
      entry = {
        inFlight: 0,
        deleting: false,
        failed: null,
        error: "",
        held: new Set(),
        removed: null,
      };
      this.entries.set(id, entry);
    }
    return entry;
  }

  private dropIfIdle(id: string, entry: Entry<T>): void {
    if (entry.inFlight === 0 && !entry.failed && entry.held.size === 0 && !entry.removed)
      this.entries.delete(id);
  }
}
