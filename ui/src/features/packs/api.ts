import { post } from "../../platform/gateway/resource";
import { GatewayRecord } from "../../platform/gateway/records";

export const packs = {
  install: post("/packs/install", GatewayRecord),
};
