import * as v from "valibot";
import { del, get, post, put } from "../../platform/gateway/resource";
import { GatewayRecord } from "../../platform/gateway/records";

const text = v.optional(v.string());
const optionalText = v.optional(v.nullable(v.string()));
// Flags arrive as booleans, 0/1 or their text, depending on the store behind.
const flag = v.optional(v.nullable(v.union([v.boolean(), v.number(), v.string()])));

export const Tenant = v.looseObject({
  id: text,
  slug: text,
  name: text,
  plan: text,
  custom_domain: optionalText,
  custom_subdomain: optionalText,
  custom_domain_verified: flag,
  saml_enabled: flag,
  oidc_enabled: flag,
  oidc_issuer: optionalText,
  stripe_subscription_id: optionalText,
  onboarded_at: optionalText,
  dlp_enabled: flag,
  dlp_policy: optionalText,
  budget_monthly_usd: v.optional(v.nullable(v.number())),
  budget_used_usd: v.optional(v.nullable(v.number())),
});
export type Tenant = v.InferOutput<typeof Tenant>;

export const tenant = {
  current: get("/tenants/current", Tenant),
  update: put("/tenants/current", Tenant),
  usage: get("/tenants/current/usage", v.array(GatewayRecord)),
};

export const WorkspaceProfile = v.looseObject({
  id: v.string(),
  slug: v.string(),
  name: v.string(),
  description: optionalText,
  icon: optionalText,
  skill_palette: optionalText,
  tool_types: optionalText,
  daily_open_routine: optionalText,
  is_default: flag,
  pack_slug: optionalText,
  source: v.optional(v.string(), ""),
});
export type WorkspaceProfile = v.InferOutput<typeof WorkspaceProfile>;

export interface ProfileBody {
  slug: string;
  name: string;
  description?: string;
  icon?: string;
  skillPalette: string[];
  toolTypes: string[];
  dailyOpenRoutine?: string;
  isDefault: boolean;
}

export const workspaceProfiles = {
  list: get("/workspace-profiles", v.array(WorkspaceProfile)),
  get: get("/workspace-profiles/{id}", WorkspaceProfile),
  create: post("/workspace-profiles", GatewayRecord, (body: ProfileBody) => body),
  update: put("/workspace-profiles/{id}", GatewayRecord, (body: ProfileBody) => body),
  remove: del("/workspace-profiles/{id}"),
  current: get(
    "/workspace-profiles/me/current",
    v.looseObject({ profile: v.optional(v.nullable(WorkspaceProfile), null) }),
  ),
  setCurrent: put(
    "/workspace-profiles/me/current",
    GatewayRecord,
    ({ profileId, overrides }: { profileId: string | null; overrides: unknown }) => ({
      profileId,
      overrides,
    }),
  ),
};
