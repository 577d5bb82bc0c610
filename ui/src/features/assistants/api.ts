import * as v from "valibot";
import { get, post, resource } from "../../platform/gateway/resource";
import { GatewayRecord, Run } from "../../platform/gateway/records";

export const assistants = {
  ...resource("/assistants", GatewayRecord),
  activate: post("/assistants/{id}/activate", GatewayRecord),
  pause: post("/assistants/{id}/pause", GatewayRecord),
  run: post("/assistants/{id}/run", Run, (input: unknown) => ({ input })),
  runs: get("/assistants/{id}/runs", v.array(Run)),
  runDetail: get("/assistants/{id}/runs/{runId}", Run),
};
