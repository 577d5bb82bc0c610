import * as v from "valibot";
import { get, post, resource } from "../../platform/gateway/resource";
import { GatewayRecord } from "../../platform/gateway/records";

export const tools = {
  ...resource("/tools", GatewayRecord),
  registry: get("/tools/registry", v.array(GatewayRecord)),
  test: post("/tools/{id}/test", GatewayRecord),
};
