import * as v from "valibot";
import { get, post, resource } from "../../platform/gateway/resource";
import { GatewayRecord } from "../../platform/gateway/records";

export interface MemoryFilter {
  scope?: string;
  scopeRef?: string;
  tag?: string;
  search?: string;
  limit?: number;
}

export interface MemoryEventFilter {
  scope?: string;
  scopeRef?: string;
  limit?: number;
}

export const memory = {
  ...resource("/memory", GatewayRecord),
  list: get("/memory", v.array(GatewayRecord), (f: MemoryFilter = {}) => [
    ["scope", f.scope],
    ["scopeRef", f.scopeRef],
    ["tag", f.tag],
    ["search", f.search],
    ["limit", f.limit],
  ]),
  events: get("/memory/events", v.array(GatewayRecord), (f: MemoryEventFilter = {}) => [
    ["scope", f.scope],
    ["scopeRef", f.scopeRef],
    ["limit", f.limit],
  ]),
  appendEvent: post("/memory/events", GatewayRecord),
};
