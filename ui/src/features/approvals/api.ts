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

const orEmpty = (body: object | undefined) => body ?? {};

export const approvals = {
  gates: get("/qa/gates", v.array(GatewayRecord), (f: GateFilter = {}) => [
    ["status", f.status],
    ["mine", f.mine ? "true" : undefined],
  ]),
  gate: get("/qa/gates/{id}", GatewayRecord),
  approve: post("/qa/gates/{id}/approve", GatewayRecord, orEmpty),
  reject: post("/qa/gates/{id}/reject", GatewayRecord, orEmpty),
  retryDelivery: post("/qa/gates/{id}/retry-delivery", GatewayRecord, orEmpty),
  metrics: get("/qa/metrics", GatewayRecord),
  submitReview: post("/qa/reviews", GatewayRecord),
  reviews: get("/qa/reviews", v.array(GatewayRecord), (f: ReviewFilter = {}) => [
    ["resourceType", f.resourceType],
    ["resourceId", f.resourceId],
    ["gateLevel", f.gateLevel],
    ["limit", f.limit],
  ]),
};
