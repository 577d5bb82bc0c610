import * as v from "valibot";
import { get, post } from "../../platform/gateway/resource";
import { GatewayRecord } from "../../platform/gateway/records";

export interface MarketplaceFilter {
  category?: string;
  search?: string;
}

export const marketplace = {
  list: get("/marketplace/mcp", v.array(GatewayRecord), (f: MarketplaceFilter = {}) => [
    ["category", f.category],
    ["search", f.search],
  ]),
  get: get("/marketplace/mcp/{slug}", GatewayRecord),
  install: post("/marketplace/mcp/{slug}/install", GatewayRecord),
};

export const skillMarketplace = {
  // The Gateway wraps this list: { skills: [...] }.
  skills: get(
    "/marketplace/skills",
    v.looseObject({ skills: v.array(GatewayRecord) }),
    (f: MarketplaceFilter = {}) => [
      ["search", f.search],
      ["category", f.category],
    ],
  ),
  installSkill: post("/marketplace/skills/{id}/install", GatewayRecord),
};
