import * as v from "valibot";
import { del, get, post, put } from "../../platform/gateway/resource";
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

const optionalText = v.optional(v.nullable(v.string()), null);

/** A curated memory entry; `tags` is a JSON array as text (see parseTags). */
export const MemoryEntry = v.looseObject({
  id: v.string(),
  scope: v.string(),
  scope_ref: optionalText,
  title: v.string(),
  summary: v.optional(v.string(), ""),
  importance: v.optional(v.number(), 3),
  tags: optionalText,
  source: optionalText,
  updated_at: v.optional(v.string(), ""),
});
export type MemoryEntry = v.InferOutput<typeof MemoryEntry>;

/** A raw memory event. */
export const MemoryEvent = v.looseObject({
  id: v.string(),
  occurred_at: v.string(),
  scope: v.string(),
  scope_ref: optionalText,
  kind: v.string(),
  body: v.optional(v.string(), ""),
  source: optionalText,
  compressed_at: optionalText,
});
export type MemoryEvent = v.InferOutput<typeof MemoryEvent>;

export interface NewMemoryEntry {
  scope: string;
  scopeRef?: string;
  title: string;
  summary: string;
  importance: number;
  source: string;
}

export interface MemoryEntryChange {
  title: string;
  summary: string;
  importance: number;
  tags: string[];
}

export const memory = {
  list: get("/memory", v.array(MemoryEntry), (f: MemoryFilter = {}) => [
    ["scope", f.scope],
    ["scopeRef", f.scopeRef],
    ["tag", f.tag],
    ["search", f.search],
    ["limit", f.limit],
  ]),
  create: post("/memory", GatewayRecord, (body: NewMemoryEntry) => body),
  get: get("/memory/{id}", MemoryEntry),
  update: put("/memory/{id}", GatewayRecord, (body: MemoryEntryChange) => body),
  remove: del("/memory/{id}"),
  events: get("/memory/events", v.array(MemoryEvent), (f: MemoryEventFilter = {}) => [
    ["scope", f.scope],
    ["scopeRef", f.scopeRef],
    ["limit", f.limit],
  ]),
  appendEvent: post("/memory/events", GatewayRecord),
};
