// What the Approvals view derives from the Gateway's records: status tones,
// the channels a gate names, the decision it sends, the metrics' texts and
// one line of a prior review.
import type { BadgeVariant } from "../../components";
import type { Decision, Gate, Metrics, NewReview, Review } from "./api";

export const STATUSES = ["pending", "approved", "rejected"] as const;

const TONES: Record<string, BadgeVariant> = {
  approved: "success",
  rejected: "danger",
  pending: "warning",
};

export const statusTone = (status: string): BadgeVariant => TONES[status] ?? "default";

/** The channel names of `deliver_to`, in key order; unreadable text names none. */
export function channelsOf(deliverTo: string | null): string[] {
  if (!deliverTo) return [];
  try {
    const parsed: unknown = JSON.parse(deliverTo);
    return parsed && typeof parsed === "object" && !Array.isArray(parsed)
      ? Object.keys(parsed)
      : [];
  } catch {
    return [];
  }
}

/** The output as it stands: the last edit when there is one, else as produced. */
export const currentOutput = (gate: Gate): string => gate.edited_output ?? gate.output_preview;

/** A note of spaces is no note. */
export function rejectionOf(note: string): Decision {
  const trimmed = note.trim();
  return trimmed ? { note: trimmed } : {};
}

/** An output equal to the produced one is no edit. */
export function approvalOf(gate: Gate, workingText: string, note: string): Decision {
  const decision = rejectionOf(note);
  if (workingText !== gate.output_preview) decision.editedOutput = workingText;
  return decision;
}

const ABSENT = "—";

export function metricTexts(metrics: Metrics) {
  const rate = metrics.gates.approvalRateNoEdit;
  const average = metrics.reviews.avg_overall;
  return {
    pending: String(metrics.gates.pending),
    average: average == null ? ABSENT : average.toFixed(2),
    rate: rate == null ? ABSENT : `${Math.round(rate * 100)}%`,
  };
}

export const SCORES = [
  { key: "accuracy", label: "Accuracy", start: 5 },
  { key: "relevance", label: "Relevance", start: 4 },
  { key: "formatCompliance", label: "Format", start: 5 },
  { key: "actionability", label: "Action", start: 4 },
  { key: "tone", label: "Tone", start: 5 },
] as const;

export type ScoreKey = (typeof SCORES)[number]["key"];
export type Scores = Record<ScoreKey, number>;

export const startingScores = (): Scores =>
  Object.fromEntries(SCORES.map((s) => [s.key, s.start])) as Scores;

export const GATE_LEVEL = 3;

export function reviewRequest(gate: Gate, scores: Scores, notes: string): NewReview {
  const request: NewReview = {
    resourceType: gate.resource_type,
    resourceId: gate.resource_id,
    gateLevel: GATE_LEVEL,
    ...scores,
  };
  const trimmed = notes.trim();
  if (trimmed) request.notes = trimmed;
  return request;
}

/** The review as listed, made from what was sent and what the Gateway computed. */
export function recordedReview(
  sent: NewReview,
  reply: { id: string; overall: number; flagged: boolean | number },
  now: Date,
): Review {
  return {
    id: reply.id,
    resource_type: sent.resourceType,
    resource_id: sent.resourceId,
    reviewer_user_id: null,
    gate_level: sent.gateLevel,
    accuracy: sent.accuracy,
    relevance: sent.relevance,
    format_compliance: sent.formatCompliance,
    actionability: sent.actionability,
    tone: sent.tone,
    overall: reply.overall,
    flagged: reply.flagged === true || reply.flagged === 1 ? 1 : 0,
    notes: sent.notes ?? null,
    created_at: now.toISOString(),
  };
}

const score = (value: number | null) => (value == null ? "-" : String(value));

export const scoreLine = (r: Review): string =>
  `a${score(r.accuracy)}·r${score(r.relevance)}·f${score(r.format_compliance)}·x${score(r.actionability)}·t${score(r.tone)}`;

export const priorCount = (n: number): string => `${n} prior review${n === 1 ? "" : "s"}`;

/** An approved gate whose last delivery left channels behind may send them again. */
export const canRetryDelivery = (gate: Gate): boolean =>
  gate.status === "approved" && (gate.delivery?.failed.length ?? 0) > 0;
