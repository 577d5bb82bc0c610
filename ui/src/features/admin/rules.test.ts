import { describe, expect, it } from "vitest";
import { BUILT_IN_RULES, governanceUpdate, syncRules } from "./rules";

const ids = (rules: { id: string; enabled: boolean }[]) =>
  rules.filter((r) => !r.enabled).map((r) => r.id);

describe("governance rules", () => {
  it.each<[string, { dlp_enabled: number; dlp_policy: string | null }, string[]]>([
    [
      "dlp off switches every rule off",
      { dlp_enabled: 0, dlp_policy: "{}" },
      BUILT_IN_RULES.map((r) => r.id),
    ],
    [
      "a disabled rule is off",
      { dlp_enabled: 1, dlp_policy: '{"disabledRules":["ssn"]}' },
      ["ssn"],
    ],
    ["no policy leaves every rule on", { dlp_enabled: 1, dlp_policy: null }, []],
  ])("syncs from the tenant: %s", (_n, tenant, off) => {
    expect(ids(syncRules(BUILT_IN_RULES, tenant))).toEqual(off);
  });

  it("keeps the switches when the policy does not parse", () => {
    const local = BUILT_IN_RULES.map((r) => ({ ...r, enabled: r.id !== "phone" }));
    expect(syncRules(local, { dlp_enabled: 1, dlp_policy: "{nope" })).toEqual(local);
  });

  it("switching off the last rule sends dlp_enabled 0 and lists all six", () => {
    const off = BUILT_IN_RULES.map((r) => ({ ...r, enabled: false }));
    const update = governanceUpdate(off, { dlp_enabled: 1, dlp_policy: '{"action":"block"}' });
    expect(update.dlp_enabled).toBe(0);
    expect(JSON.parse(update.dlp_policy)).toEqual({
      action: "block",
      disabledRules: BUILT_IN_RULES.map((r) => r.id),
    });
  });

  it("without a tenant record the policy starts from action warn", () => {
    const update = governanceUpdate(BUILT_IN_RULES, null);
    expect(update.dlp_enabled).toBe(1);
    expect(JSON.parse(update.dlp_policy)).toEqual({ action: "warn", disabledRules: [] });
  });

  it("an unparsable policy stops the update", () => {
    expect(() => governanceUpdate(BUILT_IN_RULES, { dlp_policy: "{nope" })).toThrow();
  });
});
