import type { BadgeVariant } from "../../../components";

export const localDateTime = (iso: string | null | undefined): string =>
  iso ? new Date(iso).toLocaleString() : "—";

/** A workflow's status: success for "active", warning for "paused". */
export const statusVariant = (status: string): BadgeVariant =>
  status === "active" ? "success" : status === "paused" ? "warning" : "default";

/** A run's status: success, danger for "error", plain otherwise. */
export const runVariant = (status: unknown): BadgeVariant =>
  status === "success" ? "success" : status === "error" ? "danger" : "default";

export const money = (cost: unknown): string => {
  const value = typeof cost === "number" ? cost : Number(cost ?? 0);
  return (Number.isFinite(value) ? value : 0).toFixed(4);
};

export const duration = (ms: unknown): string => (typeof ms === "number" ? String(ms) : "—");

export const errorText = (failure: unknown): string =>
  failure instanceof Error ? failure.message : String(failure);
