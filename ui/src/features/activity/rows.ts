// The Activity view's rows: assistant and automation runs from the
// executions aggregator, workflow runs from the all-runs list, and what the
// table and side panel show of them.
import type { ExecutionRow } from "../automations";

export type ActivityKind = "assistant" | "automation" | "workflow";

export interface ActivityRow {
  id: string;
  kind: ActivityKind;
  name: string;
  parentId: string;
  status?: string;
  trigger_type?: string | null;
  trigger_source?: string | null;
  tokens_prompt?: number | null;
  tokens_completion?: number | null;
  estimated_cost?: number | string | null;
  started_at?: string | null;
  completed_at?: string | null;
  duration_ms?: number | null;
  error_message?: string | null;
  output_preview?: string | null;
  model_used?: string | null;
  [member: string]: unknown;
}

type Loose = Record<string, unknown>;

const text = (value: unknown): string | null => (typeof value === "string" ? value : null);
const count = (value: unknown): number => (typeof value === "number" ? value : 0);

/** A workflow run as an activity row. */
export function workflowRow(run: Loose): ActivityRow {
  const workflowId = String(run.workflow_id ?? "");
  return {
    kind: "workflow",
    id: String(run.id),
    parentId: workflowId,
    name: text(run.workflow_name) ?? workflowId,
    status: text(run.status) ?? undefined,
    trigger_type: text(run.trigger_type),
    trigger_source: text(run.trigger_source),
    tokens_prompt: 0,
    tokens_completion: count(run.tokens_total),
    estimated_cost: typeof run.estimated_cost === "number" ? run.estimated_cost : 0,
    started_at: text(run.started_at),
    completed_at: text(run.completed_at),
    duration_ms: typeof run.duration_ms === "number" ? run.duration_ms : null,
    error_message: text(run.error_message),
    output_preview: text(run.final_output),
    model_used: null,
  };
}

/** Both lists as one, newest first by `started_at` compared as text; throws on a row without it. */
export function mergeRows(executions: ExecutionRow[], workflowRuns: Loose[]): ActivityRow[] {
  const rows = [...(executions as ActivityRow[]), ...workflowRuns.map(workflowRow)];
  for (const row of rows)
    if (typeof row.started_at !== "string") throw new Error(`run ${row.id} has no started_at`);
  return rows.sort((a, b) => (b.started_at as string).localeCompare(a.started_at as string));
}

export type KindFilter = "all" | ActivityKind;

export function shownRows(rows: ActivityRow[], kind: KindFilter, status: string): ActivityRow[] {
  return rows.filter(
    (r) => (kind === "all" || r.kind === kind) && (status === "all" || r.status === status),
  );
}

export function tokensOf(row: ActivityRow): number {
  return count(row.tokens_prompt) + count(row.tokens_completion);
}

export function costOf(row: ActivityRow): number {
  const cost = Number(row.estimated_cost);
  return Number.isFinite(cost) ? cost : 0;
}

export function totals(rows: ActivityRow[]): { runs: number; tokens: number; cost: number } {
  return {
    runs: rows.length,
    tokens: rows.reduce((sum, r) => sum + tokensOf(r), 0),
    cost: rows.reduce((sum, r) => sum + costOf(r), 0),
  };
}

export const grouped = (n: number) => n.toLocaleString("en-US");

export const KIND_LABEL: Record<ActivityKind, string> = {
  assistant: "Assistant",
  automation: "Engine",
  workflow: "Workflow",
};

/** `duration_ms` in seconds with `digits` decimals and "s", or "—" when absent or 0. */
export function durationText(row: ActivityRow, digits: 1 | 2): string {
  const ms = row.duration_ms;
  return typeof ms === "number" && ms !== 0 ? `${(ms / 1000).toFixed(digits)}s` : "—";
}

/** The trigger, its source cut to 20 characters in the table, whole in the side panel. */
export function triggerText(row: ActivityRow, whole: boolean): string {
  const type = row.trigger_type ?? "";
  const source = row.trigger_source;
  if (!source) return type;
  return `${type} (${whole ? source : source.slice(0, 20)})`;
}

export function localTime(iso: string | null | undefined): string {
  return iso ? new Date(iso).toLocaleString() : "";
}
