export type WriteKind = "create" | "update" | "delete";

/** Whether the Gateway holds a record as the interface shows it. */
export type SyncState =
  | { status: "synced" }
  | { status: "pending" }
  | { status: "failed"; write: WriteKind; error: string };

export const SYNCED: SyncState = { status: "synced" };
