import * as v from "valibot";
import { get, post, resource, type QueryMembers } from "../../platform/gateway/resource";
import { GatewayRecord, Run } from "../../platform/gateway/records";

export const workflows = {
  ...resource("/workflows", GatewayRecord),
  allRuns: get(
    "/workflows/runs",
    v.array(Run),
    (limit: number = 100): QueryMembers => [["limit", limit]],
  ),
  run: post("/workflows/{id}/run", Run),
  runs: get("/workflows/{id}/runs", v.array(Run)),
  runDetail: get("/workflows/{id}/runs/{runId}", Run),
  cancelRun: post("/workflows/{id}/runs/{runId}/cancel", GatewayRecord),
};
