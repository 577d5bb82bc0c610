import * as v from "valibot";
import { get, post } from "../../platform/gateway/resource";
import { GatewayRecord } from "../../platform/gateway/records";

export interface GateFilter {
  status?: string;
  mine?: boolean;
}

export interface ReviewFilter {
  resourceType?: string;
  resourceId?: string;
  gateLevel?: string | number;
  limit?: number;
}

const optionalText = v.optional(v.nullable(v.string()), null);
const optionalScore = v.optional(v.nullable(v.number()), null);

export const Delivery = v.object({
  succeeded: v.optional(v.array(v.string()), []),
  failed: v.optional(v.array(v.looseObject({ channel: v.string(), error: v.string() })), []),
});
export type Delivery = v.InferOutput<typeof Delivery>;

export const Gate = v.looseObject({
  id: v.string(),
  status: v.string(),
  resource_type: v.string(),
  resource_id: v.string(),
  requested_at: v.string(),
  output_preview: v.string(),
  edited_output: optionalText,
  deliver_to: optionalText,
  review_note: optionalText,
  /** The last delivery of an approved gate (absent before one). */
  delivery: v.optional(v.nullable(Delivery), null),
});
export type Gate = v.InferOutput<typeof Gate>;

export const Review = v.looseObject({
  id: v.string(),
  resource_type: v.string(),
  resource_id: v.string(),
  reviewer_user_id: optionalText,
  gate_level: v.number(),
  accuracy: optionalScore,
  relevance: optionalScore,
  format_compliance: optionalScore,
  actionability: optionalScore,
  tone: optionalScore,
  overall: optionalScore,
  flagged: v.number(),
  notes: optionalText,
  created_at: v.string(),
});
export type Review = v.InferOutput<typeof Review>;

export const Metrics = v.looseObject({
  gates: v.looseObject({
    pending: v.number(),
    approvalRateNoEdit: v.optional(v.nullable(v.number()), null),
  }),
  reviews: v.looseObject({ avg_overall: v.optional(v.nullable(v.number()), null) }),
});
export type Metrics = v.InferOutput<typeof Metrics>;

// `delivery` is null when the delivery outlasted the Gateway's wait: it goes
// on there and is kept on the gate.
const Delivered = v.looseObject({ delivery: v.nullable(Delivery) });

const Recorded = v.looseObject({
  id: v.string(),
  overall: v.number(),
  flagged: v.union([v.boolean(), v.number()]),
});

export interface Decision {
  note?: string;
  editedOutput?: string;
}

export interface NewReview {
  resourceType: string;
  resourceId: string;
  gateLevel: number;
  accuracy: number;
  relevance: number;
  formatCompliance: number;
  actionability: number;
  tone: number;
  notes?: string;
}

export const approvals = {
  gates: get("/qa/gates", v.array(Gate), (f: GateFilter = {}) => [
    ["status", f.status],
    ["mine", f.mine ? "true" : undefined],
  ]),
  gate: get("/qa/gates/{id}", Gate),
  approve: post("/qa/gates/{id}/approve", Delivered, (d?: Decision) => d ?? {}),
  reject: post("/qa/gates/{id}/reject", GatewayRecord, (d?: Decision) => d ?? {}),
  retryDelivery: post("/qa/gates/{id}/retry-delivery", Delivered),
  metrics: get("/qa/metrics", Metrics),
  submitReview: post("/qa/reviews", Recorded, (review: NewReview) => review),
  reviews: get("/qa/reviews", v.array(Review), (f: ReviewFilter = {}) => [
    ["resourceType", f.resourceType],
    ["resourceId", f.resourceId],
    ["gateLevel", f.gateLevel],
    ["limit", f.limit],
  ]),
};
