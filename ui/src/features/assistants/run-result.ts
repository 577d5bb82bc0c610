// What the editors make of a run reply: the result card and the record's
// local run bookkeeping.
import { errorText } from "../../platform/error-text";
import { isTemporaryId } from "../../records/temporary-id";

export interface RunResult {
  success: boolean;
  output: string;
  tokens?: number;
  cost?: number;
}

export interface RunBookkeeping {
  lastRunAt: string;
  lastRunStatus: "success" | "error";
  runCount?: number;
}

/** An automation's run answered "running" was queued, not failed. */
export type RunKind = "assistant" | "automation";

export const RUN_QUEUED = "Run queued — refresh Activity to see the result.";

function numberOr(value: unknown): number | undefined {
  return typeof value === "number" && Number.isFinite(value) ? value : undefined;
}

function textOr(value: unknown, fallback: string): string {
  return typeof value === "string" && value !== "" ? value : fallback;
}

/** The result card and bookkeeping (null: the record is left as it is) of a run reply. */
export function resultOfReply(
  reply: Record<string, unknown>,
  kind: RunKind,
  runCount: number,
  now: string,
): { result: RunResult; bookkeeping: RunBookkeeping | null } {
  if (reply.status === "running" && kind === "automation")
    return { result: { success: true, output: RUN_QUEUED }, bookkeeping: null };
  if (reply.status === "success") {
    const result: RunResult = { success: true, output: textOr(reply.outputPreview, "(no output)") };
    const tokens = numberOr(reply.tokens);
    const cost = numberOr(reply.cost);
    if (tokens !== undefined) result.tokens = tokens;
    if (cost !== undefined) result.cost = cost;
    return {
      result,
      bookkeeping: { lastRunAt: now, lastRunStatus: "success", runCount: runCount + 1 },
    };
  }
  return {
    result: { success: false, output: textOr(reply.error, "Run failed") },
    bookkeeping: { lastRunAt: now, lastRunStatus: "error" },
  };
}

/** A run request that failed: its message, or "Unknown error". */
export function resultOfFailure(error: unknown): RunResult {
  const message = error instanceof Error ? error.message : errorText(error);
  return { success: false, output: message || "Unknown error" };
}

/** The result card's "1,234 tokens · $0.0012", each part only when present. */
export function usageText(result: RunResult): string {
  const parts: string[] = [];
  if (result.tokens !== undefined) parts.push(`${result.tokens.toLocaleString("en-US")} tokens`);
  if (result.cost !== undefined) parts.push(` · $${result.cost.toFixed(4)}`);
  return parts.join("");
}

export interface RunnableStore {
  getState(): {
    records: readonly { id: string; runCount?: number }[];
    update(id: string, patch: RunBookkeeping): void;
  };
}

/**
 * Runs a saved record and turns the reply into the result card, keeping the
 * record's run bookkeeping. A record still waiting for its Gateway id is not
 * run: `unsynced` says so.
 */
export async function runSaved(
  id: string | null,
  kind: RunKind,
  store: RunnableStore,
  run: (id: string) => Promise<Record<string, unknown>>,
  unsynced: string,
  now: () => string,
): Promise<RunResult> {
  if (!id || isTemporaryId(id)) return { success: false, output: unsynced };
  try {
    const reply = await run(id);
    const count = store.getState().records.find((r) => r.id === id)?.runCount ?? 0;
    const { result, bookkeeping } = resultOfReply(reply, kind, count, now());
    if (bookkeeping) store.getState().update(id, bookkeeping);
    return result;
  } catch (error) {
    return resultOfFailure(error);
  }
}
