import { useId, type MouseEvent } from "react";
import type { SyncState } from "../records/sync-state";
import "./sync-mark.css";

export interface SyncMarkProps {
  /** The record's sync state; undefined is synced. */
  sync: SyncState | undefined;
  onRetry(): void;
}

/**
 * Shown beside a record whose last Gateway write failed, with the Gateway's
 * error as its tooltip and description. Synced and pending records show
 * nothing, so a quick save does not flicker.
 */
export function SyncMark({ sync, onRetry }: SyncMarkProps) {
  const errorId = useId();
  if (sync?.status !== "failed") return null;
  // The mark sits in list rows that select on click; a retry is not a selection.
  const retry = (event: MouseEvent) => {
    event.stopPropagation();
    onRetry();
  };
  return (
    <span className="zl-sync-mark" title={sync.error}>
      not saved —{" "}
      <button
        type="button"
        className="zl-sync-mark-retry"
        aria-describedby={errorId}
        onClick={retry}
      >
        retry
      </button>
      <span id={errorId} hidden>
        {sync.error}
      </span>
    </span>
  );
}
