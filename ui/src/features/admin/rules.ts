// The governance rule switches: a local copy (so the list works when the
// Gateway cannot be reached) synchronised with the tenant's `dlp_enabled`
// and `dlp_policy`.
import { localSettings, type LocalSettings } from "../../platform/settings/local-settings";

export const KEY_GOVERNANCE_RULES = "zenlark_governance_rules";

export interface GovernanceRule {
  id: string;
  name: string;
  desc: string;
  enabled: boolean;
}

export const BUILT_IN_RULES: readonly GovernanceRule[] = [
  {
    id: "email_pii",
    name: "Email address redaction",
    desc: "Redact email addresses from prompts and responses",
  },
  { id: "ssn", name: "SSN detection", desc: "Block or redact US Social Security Numbers" },
  {
    id: "credit_card",
    name: "Credit card redaction",
    desc: "Detect and redact 16-digit credit card numbers",
  },
  {
    id: "phone",
    name: "Phone number redaction",
    desc: "Redact US phone numbers from prompts and responses",
  },
  {
    id: "aws_key",
    name: "AWS key detection",
    desc: "Block messages containing AWS access key IDs (AKIA...)",
  },
  {
    id: "api_secret",
    name: "API key / token detection",
    desc: "Block messages containing bearer tokens and API secrets",
  },
].map((rule) => ({ ...rule, enabled: true }));

export function readLocalRules(settings: LocalSettings = localSettings): GovernanceRule[] {
  const stored = settings.readJson<unknown>(KEY_GOVERNANCE_RULES, null);
  return Array.isArray(stored)
    ? (stored as GovernanceRule[])
    : BUILT_IN_RULES.map((r) => ({ ...r }));
}

export function writeLocalRules(
  rules: readonly GovernanceRule[],
  settings: LocalSettings = localSettings,
): void {
  settings.writeJson(KEY_GOVERNANCE_RULES, rules);
}

export interface TenantGovernance {
  dlp_enabled?: unknown;
  dlp_policy?: unknown;
}

type Policy = Record<string, unknown> & { disabledRules?: unknown };

/** The parsed policy; an empty object when there is none; throws when it does not parse. */
export function parsePolicy(tenant: TenantGovernance): Policy {
  if (tenant.dlp_policy === null || tenant.dlp_policy === undefined || tenant.dlp_policy === "")
    return {};
  const parsed: unknown = JSON.parse(String(tenant.dlp_policy));
  return typeof parsed === "object" && parsed !== null ? (parsed as Policy) : {};
}

/** The switches as the tenant has them, or the list unchanged when its policy does not parse. */
export function syncRules(
  rules: readonly GovernanceRule[],
  tenant: TenantGovernance,
): GovernanceRule[] {
  let policy: Policy;
  try {
    policy = parsePolicy(tenant);
  } catch {
    return [...rules];
  }
  const off = Array.isArray(policy.disabledRules) ? policy.disabledRules : [];
  const on = Number(tenant.dlp_enabled) === 1;
  return rules.map((rule) => ({ ...rule, enabled: on && !off.includes(rule.id) }));
}

/** The tenant update for a rule list; throws when the tenant's policy does not parse. */
export function governanceUpdate(
  rules: readonly GovernanceRule[],
  tenant: TenantGovernance | null,
): { dlp_enabled: number; dlp_policy: string } {
  const base: Policy = tenant && tenant.dlp_policy ? parsePolicy(tenant) : { action: "warn" };
  const policy = { ...base, disabledRules: rules.filter((r) => !r.enabled).map((r) => r.id) };
  return {
    dlp_enabled: rules.some((r) => r.enabled) ? 1 : 0,
    dlp_policy: JSON.stringify(policy),
  };
}
