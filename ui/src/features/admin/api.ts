import * as v from "valibot";
import { del, get } from "../../platform/gateway/resource";

export const ApiKey = v.looseObject({
  id: v.string(),
  prefix: v.string(),
  user_name: v.optional(v.string()),
  user_email: v.optional(v.string()),
  created_at: v.string(),
  last_used_at: v.nullable(v.string()),
  current: v.optional(v.boolean()),
});
export type ApiKey = v.InferOutput<typeof ApiKey>;

export const AuditRow = v.looseObject({
  id: v.string(),
  request_id: v.string(),
  source: v.string(),
  direction: v.string(),
  rule: v.string(),
  action: v.string(),
  created_at: v.string(),
});
export type AuditRow = v.InferOutput<typeof AuditRow>;

const Session = v.looseObject({
  user: v.looseObject({ role: v.optional(v.string()) }),
});

export const keys = {
  list: get("/keys", v.array(ApiKey)),
  revoke: del("/keys/{id}"),
};

export const governanceAudit = {
  list: get("/tenants/current/audit", v.array(AuditRow), (f: { limit?: number } = {}) => [
    ["limit", f.limit],
  ]),
};

export const session = {
  current: get("/auth/session", Session),
};
