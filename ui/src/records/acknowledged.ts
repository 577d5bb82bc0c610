// Waiting for a record's create to reach the Gateway, for the few writes
// that need the Gateway's id (a connector's key is filed under it).
import type { RecordStore } from "./record-store";
import { isTemporaryId } from "./temporary-id";

export const RECORD_GONE = "The record was removed before the Gateway saved it";

/**
 * The Gateway's id of record `id`, at once when it has one. Rejects with the
 * Gateway's refusal when the create fails, or when the record is removed
 * first; `retry` before calling this to wait for a failed create's new try.
 */
export function acknowledgedId<T extends { id: string }, Draft>(
  store: RecordStore<T, Draft>,
  id: string,
): Promise<string> {
  return new Promise((resolve, reject) => {
    const outcome = (): (() => void) | null => {
      const current = store.currentId(id);
      if (!isTemporaryId(current)) return () => resolve(current);
      const { records, sync } = store.getState();
      const state = sync[current];
      if (state?.status === "failed") return () => reject(new Error(state.error));
      if (!records.some((r) => r.id === current)) return () => reject(new Error(RECORD_GONE));
      return null;
    };
    const settled = outcome();
    if (settled) {
      settled();
      return;
    }
    const unsubscribe = store.subscribe(() => {
      const done = outcome();
      if (!done) return;
      unsubscribe();
      done();
    });
  });
}
