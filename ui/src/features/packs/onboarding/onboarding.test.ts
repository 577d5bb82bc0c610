import { afterEach, beforeEach, expect, test } from "vitest";
import { setGatewayConnection } from "../../../platform/gateway/client";
import type { LocalSettings } from "../../../platform/settings/local-settings";
import { startRoutedGateway, type Route } from "../../../platform/testing/routed-gateway";
import { primaryDisabled, primaryLabel, starterSkills, stepAfter } from "./steps";
import {
  DISMISS_KEY,
  dismissOnboarding,
  nextStep,
  runOnboardingCheck,
  useOnboarding,
} from "./store";

function memorySettings(values: Record<string, string> = {}): LocalSettings {
  const map = new Map(Object.entries(values));
  return {
    getItem: (k) => map.get(k) ?? null,
    setItem: (k, v) => void map.set(k, v),
    removeItem: (k) => void map.delete(k),
    readJson: (k, fallback) => (map.has(k) ? JSON.parse(map.get(k)!) : fallback),
    writeJson: (k, v) => void map.set(k, JSON.stringify(v)),
  };
}

const catalogueRoutes: Record<string, Route> = {
  "GET /marketplace/skills": {
    data: { skills: [1, 2, 3, 4, 5, 6, 7].map((n) => ({ id: `s${n}`, name: `Skill ${n}` })) },
  },
  "GET /marketplace/mcp": { data: [{ slug: "slack", name: "Slack" }] },
  "GET /auth/session": { data: { user: { role: "admin" } } },
  "GET /workspace-profiles": {
    data: [
      { id: "p1", slug: "a", name: "A", is_default: 0 },
      { id: "p2", slug: "b", name: "B", is_default: 1 },
    ],
  },
  "GET /packs": {
    data: [
      {
        slug: "agency",
        name: "Agency",
        content: { spec: "zenlark-pack/v1", slug: "agency" },
        stats: { profiles: 1, skills: 0, workflows: 0, automations: 0 },
      },
    ],
  },
};

let gateway: Awaited<ReturnType<typeof startRoutedGateway>>;
async function serve(routes: Record<string, Route>) {
  gateway = await startRoutedGateway(routes);
  setGatewayConnection({ baseUrl: gateway.url, apiKey: "k" });
}
beforeEach(() => useOnboarding.setState({ visible: false, step: "welcome" }));
afterEach(() => gateway?.close());

test.each([
  ["this machine dismissed it", { [DISMISS_KEY]: "1" }, { data: { onboarded_at: null } }, false],
  ["the tenant is onboarded", {}, { data: { onboarded_at: "2025-01-05T10:00:00.000Z" } }, false],
  ["the tenant is not onboarded", {}, { data: { onboarded_at: null } }, true],
  ["the tenant request fails", {}, { status: 500 }, false],
  ["the user is a member", {}, { data: { onboarded_at: null } }, false, "member"],
  ["the session cannot tell the role", {}, { data: { onboarded_at: null } }, true, null],
] as const)("the check when %s", async (_, stored, tenantRoute, shown, role?: string | null) => {
  const sessionRoute =
    role === null ? { status: 500 } : { data: { user: { role: role ?? "admin" } } };
  await serve({
    ...catalogueRoutes,
    "GET /tenants/current": tenantRoute as Route,
    "GET /auth/session": sessionRoute as Route,
  });
  await runOnboardingCheck(memorySettings(stored));
  expect(useOnboarding.getState().visible).toBe(shown);
  if (DISMISS_KEY in stored) expect(gateway.requests).toEqual([]);
});

test("opening loads six starter skills, the connectors, the default profile and the packs", async () => {
  await serve({ ...catalogueRoutes, "GET /tenants/current": { data: {} } });
  await runOnboardingCheck(memorySettings());
  const s = useOnboarding.getState();
  expect(s.starters.map((k) => k.id)).toEqual(["s1", "s2", "s3", "s4", "s5", "s6"]);
  expect(s.starters[0]).toEqual({ id: "s1", name: "Skill 1", description: "", category: "" });
  expect(s.connectors).toHaveLength(1);
  expect(s.profileId).toBe("p2");
  expect(s.catalogue[0].slug).toBe("agency");
});

test("dismissing stores the marker and hides the overlay", () => {
  const settings = memorySettings();
  useOnboarding.setState({ visible: true });
  dismissOnboarding(settings);
  expect(settings.getItem(DISMISS_KEY)).toBe("1");
  expect(useOnboarding.getState().visible).toBe(false);
});

test("the pack step skips without a request, and stays with the message when the install fails", async () => {
  await serve({
    ...catalogueRoutes,
    "POST /packs/install": { status: 400, body: "spec must be zenlark-pack/v1" },
  });
  useOnboarding.setState({ step: "pack", packSlug: null, catalogue: [] });
  await nextStep();
  expect(useOnboarding.getState().step).toBe("role");
  expect(gateway.writes()).toEqual([]);

  const catalogue = [
    {
      slug: "agency",
      name: "Agency",
      description: "",
      icon: "",
      content: { slug: "agency" },
      stats: { profiles: 0, skills: 0, workflows: 0, automations: 0 },
    },
  ];
  useOnboarding.setState({ step: "pack", packSlug: "agency", catalogue });
  await nextStep();
  const s = useOnboarding.getState();
  expect(s.step).toBe("pack");
  expect(s.busy).toBe(false);
  expect(s.error).toContain("spec must be zenlark-pack/v1");
  expect(gateway.requests.at(-1)?.body).toEqual({ slug: "agency" });
});

test("the assistant step creates a manual assistant, then marks the tenant onboarded", async () => {
  await serve({
    "POST /assistants": { data: { id: "a1" } },
    "PUT /tenants/current": { data: {} },
  });
  useOnboarding.setState({ step: "assistant", assistantName: "Helper", systemPrompt: "Be brief." });
  await nextStep();
  expect(useOnboarding.getState().step).toBe("done");
  expect(gateway.writes()).toEqual(["POST /assistants", "PUT /tenants/current"]);
  expect(gateway.requests[0].body).toEqual({
    name: "Helper",
    description: "Created during onboarding",
    systemPrompt: "Be brief.",
    tools: [],
    skills: [],
    modelPreference: null,
    triggerType: "manual",
    triggerConfig: {},
  });
  expect(typeof (gateway.requests[1].body as { onboarded_at: unknown }).onboarded_at).toBe(
    "string",
  );
});

test("a failed assistant create stays on the step and does not mark the tenant", async () => {
  await serve({ "POST /assistants": { status: 500, body: "" } });
  useOnboarding.setState({ step: "assistant" });
  await nextStep();
  expect(useOnboarding.getState().step).toBe("assistant");
  expect(useOnboarding.getState().error).not.toBe("");
  expect(gateway.writes()).toEqual(["POST /assistants"]);
});

test.each([
  ["picks with starters and none picked", "picks", false, 3, 0, true],
  ["picks with a pick", "picks", false, 3, 1, false],
  ["picks without starters", "picks", false, 0, 0, false],
  ["any step while busy", "welcome", true, 0, 0, true],
] as const)("the primary button on %s", (_, step, busy, starters, picked, disabled) => {
  expect(primaryDisabled(step, busy, starters, picked)).toBe(disabled);
});

test("step order, labels and starter defaults", () => {
  expect(stepAfter("welcome")).toBe("pack");
  expect(stepAfter("assistant")).toBe("done");
  expect(stepAfter("done")).toBe("done");
  expect(primaryLabel("assistant", false)).toBe("Create assistant");
  expect(primaryLabel("role", false)).toBe("Next");
  expect(primaryLabel("assistant", true)).toBe("Working…");
  expect(starterSkills([{ id: 7, name: "X", description: null }])).toEqual([
    { id: "7", name: "X", description: "", category: "" },
  ]);
});
