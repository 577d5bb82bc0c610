// The four record kinds of the library, each in its own feature's store,
// against a routed Gateway: what they cache, how they map the Gateway's
// records, the requests their writes send, and the joint reload at sign-in.
import { afterEach, beforeEach, describe, expect, it, vi, type MockInstance } from "vitest";
import { useTabsStore } from "../../app/tabs-store";
import { setGatewayConnection } from "../../platform/gateway/client";
import { startRoutedGateway, type Route } from "../../platform/testing/routed-gateway";
import { hydrateTogether } from "../../records/hydrate";
import {
  createAssistantStore,
  followAssistantTabs,
  restoreWebhookSecrets,
  type Assistant,
} from "../assistants";
import { createAutomationStore, type Automation } from "../automations";
import { createSkillStore } from "../skills";
import { createToolStore } from "../tools";

let gateway: Awaited<ReturnType<typeof startRoutedGateway>>;
let warn: MockInstance<typeof console.warn>;

async function withGateway(routes: Record<string, Route>) {
  gateway = await startRoutedGateway(routes);
  setGatewayConnection({ baseUrl: gateway.url, apiKey: "k" });
}

const stored = (key: string) => JSON.parse(window.localStorage.getItem(key) ?? "null");

/** Fresh stores of the four kinds, as the library reloads them at sign-in. */
function library() {
  const stores = {
    skills: createSkillStore(),
    assistants: createAssistantStore(),
    automations: createAutomationStore(),
    tools: createToolStore(),
  };
  return {
    ...stores,
    hydrate: () => hydrateTogether(Object.values(stores).map((s) => s.hydration)),
  };
}

beforeEach(() => {
  window.localStorage.clear();
  window.sessionStorage.clear();
  warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
});

afterEach(async () => {
  await gateway?.close();
  vi.restoreAllMocks();
});

const assistantFields = {
  name: "Triage",
  description: "",
  systemPrompt: "Sort mail",
  status: "active",
} satisfies Partial<Assistant>;

const automationFields: Omit<Automation, "id" | "createdAt"> = {
  name: "Digest",
  description: "",
  systemPrompt: "Summarise",
  scheduleCron: "0 9 * * *",
  scheduleHour: "09",
  scheduleMinute: "00",
  schedulePeriod: "AM",
  frequency: "every-day",
  channels: [],
  tools: [],
  status: "active",
  runCount: 0,
};

describe("library cache", () => {
  it("starts empty and unhydrated without keys, and reads unparsable keys as empty lists", () => {
    window.localStorage.setItem("zenlark_skills", "{oops");
    window.localStorage.setItem("zenlark_tools", '{"not":"a list"}');
    const lib = library();
    expect([
      lib.skills.getState().records,
      lib.assistants.getState().records,
      lib.automations.getState().records,
      lib.tools.getState().records,
      lib.tools.getState().hydrated,
    ]).toEqual([[], [], [], [], false]);
  });
});

describe("hydrate", () => {
  it("maps every kind of Gateway record, writes the keys and publishes each kind once", async () => {
    await withGateway({
      "GET /skills": {
        data: [
          {
            id: "s1",
            name: "Brief",
            description: null,
            category: "ops",
            created_at: "2026-01-01T00:00:00.000Z",
          },
          { id: "s2", name: "Broken detail", created_at: "2026-01-02T00:00:00.000Z" },
        ],
      },
      "GET /skills/s1": {
        data: { latestVersion: { system_prompt: "Be brief", model_tier: "premium" } },
      },
      "GET /skills/s2": { status: 500 },
      "GET /assistants": {
        data: [
          {
            id: "a1",
            name: "Inbox",
            status: "error",
            trigger_type: "webhook",
            trigger_config: '{"secret":"whsec"}',
            tools: "not json",
            last_run_at: "",
            created_at: "2026-01-03T00:00:00.000Z",
          },
        ],
      },
      "GET /automations": {
        data: [
          {
            id: "m1",
            name: "Midnight",
            status: "active",
            schedule_cron: "5 0 * * *",
            tools: '["t1"]',
          },
          { id: "m2", name: "No cron", status: "paused", schedule_cron: null },
        ],
      },
      "GET /tools": {
        data: [
          { id: "t1", name: "files", tool_type: "mcp_stdio", status: "connected" },
          {
            id: "t2",
            name: "calc",
            tool_type: "mcp_sse",
            status: "disconnected",
            config: { serverUrl: "api-template:calc" },
            has_key: true,
          },
        ],
      },
    });
    const lib = library();
    const kinds = [lib.skills, lib.assistants, lib.automations, lib.tools];
    const changes = kinds.map((kind) => {
      const change = vi.fn();
      kind.subscribe(change);
      return change;
    });
    await lib.hydrate();

    const s = {
      skills: lib.skills.getState().records,
      assistants: lib.assistants.getState().records,
      automations: lib.automations.getState().records,
      tools: lib.tools.getState().records,
    };
    expect(changes.map((change) => change.mock.calls.length)).toEqual([1, 1, 1, 1]);
    expect(kinds.map((kind) => kind.getState().hydrated)).toEqual([true, true, true, true]);
    expect(s.skills).toEqual([
      {
        id: "s1",
        name: "Brief",
        description: "",
        category: "ops",
        systemPrompt: "Be brief",
        tier: "premium",
        createdAt: "2026-01-01T00:00:00.000Z",
      },
      {
        id: "s2",
        name: "Broken detail",
        description: "",
        category: "",
        systemPrompt: "",
        tier: "standard",
        createdAt: "2026-01-02T00:00:00.000Z",
      },
    ]);
    expect(s.assistants[0]).toMatchObject({
      status: "paused",
      trigger: "webhook",
      selectedTools: [],
      runCount: 0,
    });
    expect(s.assistants[0].triggerConfig).toEqual({ secret: "whsec" });
    expect(s.assistants[0]).not.toHaveProperty("lastRunAt");
    expect(
      s.automations.map((a) => [
        a.scheduleHour,
        a.scheduleMinute,
        a.schedulePeriod,
        a.scheduleCron,
      ]),
    ).toEqual([
      ["12", "05", "AM", "5 0 * * *"],
      ["10", "00", "AM", undefined],
    ]);
    expect(s.automations[0]).toMatchObject({ tools: ["t1"], frequency: "every-day", channels: [] });
    expect(s.tools).toEqual([
      {
        id: "t1",
        name: "files",
        toolType: "mcp_stdio",
        color: "#0f6e56",
        letter: "F",
        connected: true,
        createdAt: expect.any(String),
      },
      {
        id: "t2",
        name: "calc",
        toolType: "mcp_sse",
        color: "#0f6e56",
        letter: "C",
        connected: false,
        createdAt: expect.any(String),
        serverUrl: "api-template:calc",
        hasKey: true,
      },
    ]);
    expect(stored("zenlark_tools")).toEqual(s.tools);
    expect(stored("zenlark_skills")).toEqual(s.skills);
    // The webhook secret is held in the state but never in the cached text.
    expect(window.localStorage.getItem("zenlark_assistants")).not.toContain("whsec");
  });

  it.each([
    {
      name: "the Gateway cannot be reached",
      routes: null,
      expectTools: ["cached"],
      warns: true,
    },
    {
      name: "a reply is not a list",
      routes: {
        "GET /skills": { data: [] },
        "GET /assistants": { data: {} },
        "GET /automations": { data: [] },
        "GET /tools": { data: [] },
      },
      expectTools: ["cached"],
      warns: true,
    },
    {
      name: "a tool record has no name",
      routes: { "GET /tools": { data: [{ id: "t" }] } },
      expectTools: ["cached"],
      warns: true,
    },
    {
      name: "only GET /tools fails",
      routes: {
        "GET /skills": { data: [] },
        "GET /assistants": { data: [] },
        "GET /automations": { data: [{ id: "m", name: "New" }] },
        "GET /tools": { status: 503 },
      },
      expectTools: [],
      warns: false,
    },
  ])("when $name", async ({ routes, expectTools, warns }) => {
    window.localStorage.setItem(
      "zenlark_tools",
      JSON.stringify([
        {
          id: "c1",
          name: "cached",
          toolType: "custom",
          color: "#000",
          letter: "C",
          connected: true,
          createdAt: "x",
        },
      ]),
    );
    if (routes) await withGateway(routes as Record<string, Route>);
    else setGatewayConnection({ baseUrl: "http://127.0.0.1:9", apiKey: "k" });
    const lib = library();
    await lib.hydrate();

    expect(lib.tools.getState().hydrated).toBe(true);
    expect(lib.tools.getState().records.map((t) => t.name)).toEqual(expectTools);
    expect(stored("zenlark_tools").map((t: { name: string }) => t.name)).toEqual(expectTools);
    const hydrateWarnings = warn.mock.calls.filter(
      (c) => c[0] === "[records] hydrate failed, keeping offline cache:",
    );
    expect(hydrateWarnings.length).toBe(warns ? 1 : 0);
  });
});

describe("optimistic changes", () => {
  it("creates a tool with a temporary id, then takes the Gateway's id and announces it", async () => {
    await withGateway({
      "POST /tools": { data: { id: "gw-tool", created_at: "2026-02-02T00:00:00.000Z" } },
    });
    const replaced: [string, string][] = [];
    const store = createToolStore();
    store.onIdReplaced((...ids) => replaced.push(ids));
    const tool = store.getState().create({
      name: "Files",
      toolType: "mcp_stdio",
      color: "#6B7280",
      letter: "F",
      connected: true,
    });

    expect(tool.id).toMatch(
      /^tmp-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/,
    );
    expect(stored("zenlark_tools")[0].id).toBe(tool.id);
    await vi.waitFor(() => expect(store.getState().records[0].id).toBe("gw-tool"));
    // A tool keeps the time it was made here.
    expect(store.getState().records[0].createdAt).toBe(tool.createdAt);
    expect(gateway.requests[0].body).toEqual({
      name: "Files",
      toolType: "mcp_stdio",
      config: {},
      permissions: {},
    });
    expect(stored("zenlark_tools")[0].id).toBe("gw-tool");
    expect(replaced).toEqual([[tool.id, "gw-tool"]]);
  });

  it("a network tool's server URL goes to the Gateway as its config, on create and on change", async () => {
    await withGateway({
      "POST /tools": { data: { id: "gw-net" } },
      "PUT /tools/gw-net": { data: { id: "gw-net" } },
    });
    const store = createToolStore();
    store.getState().create({
      name: "Calc",
      toolType: "mcp_sse",
      color: "#5E6AD2",
      letter: "C",
      connected: true,
      serverUrl: "https://mcp.example.com/mcp",
    });
    await vi.waitFor(() => expect(store.getState().records[0].id).toBe("gw-net"));
    store.getState().update("gw-net", { connected: false, hasKey: true });
    store.getState().update("gw-net", { serverUrl: "api-template:calc" });
    await vi.waitFor(() => expect(gateway.requests).toHaveLength(2));
    expect(gateway.requests.map((r) => [r.method, r.path, r.body])).toEqual([
      [
        "POST",
        "/tools",
        {
          name: "Calc",
          toolType: "mcp_sse",
          config: { serverUrl: "https://mcp.example.com/mcp" },
          permissions: {},
        },
      ],
      ["PUT", "/tools/gw-net", { config: { serverUrl: "api-template:calc" } }],
    ]);
  });

  it("an assistant created from an editor tab keeps that tab and its webhook secret on the new id", async () => {
    await withGateway({ "POST /assistants": { data: { id: "gw-a" } } });
    const store = createAssistantStore();
    const stop = followAssistantTabs(store);
    const created = store.getState().create({
      ...assistantFields,
      trigger: "webhook",
      triggerConfig: { secret: "s3cret" },
    });
    const tabId = useTabsStore.getState().addTab({
      type: "assistant",
      title: "Triage",
      closable: true,
      data: { assistantId: created.id },
    });

    expect(created).toMatchObject({ selectedTools: [], runCount: 0 });
    expect(window.localStorage.getItem("zenlark_assistants")).not.toContain("s3cret");
    await vi.waitFor(() => expect(store.getState().records[0].id).toBe("gw-a"));
    expect(store.getState().records[0].createdAt).toBe(created.createdAt);
    expect(useTabsStore.getState().tabs.find((t) => t.id === tabId)?.data).toEqual({
      assistantId: "gw-a",
    });
    expect(gateway.requests[0].body).toEqual({
      name: "Triage",
      description: "",
      systemPrompt: "Sort mail",
      tools: [],
      skills: [],
      modelPreference: null,
      triggerType: "webhook",
      triggerConfig: { secret: "s3cret" },
      // The status the editor showed, so an "Active" assistant runs.
      status: "active",
    });
    await vi.waitFor(() =>
      expect(window.sessionStorage.getItem("zenlark_secret:zenlark_webhook_secret_gw-a")).toBe(
        "s3cret",
      ),
    );
    stop();
  });

  it("keeps a record whose create fails under its temporary id, marked failed, and sends nothing for its edits and removal", async () => {
    await withGateway({ "POST /automations": { status: 422, body: '{"error":"bad cron"}' } });
    const store = createAutomationStore();
    const automation = store.getState().create(automationFields);
    await vi.waitFor(() =>
      expect(warn).toHaveBeenCalledWith("[records] automation create failed:", expect.anything()),
    );
    expect(String(warn.mock.calls[0][1])).toContain("API Error 422");
    expect(store.getState().sync[automation.id]).toEqual({
      status: "failed",
      write: "create",
      error: 'API Error 422: {"error":"bad cron"}',
    });

    store.getState().update(automation.id, { name: "Renamed", status: "paused" });
    expect(store.getState().records[0]).toMatchObject({
      id: automation.id,
      name: "Renamed",
      status: "paused",
    });
    store.getState().remove(automation.id);
    expect(stored("zenlark_automations")).toEqual([]);
    await new Promise((r) => setTimeout(r, 50));
    expect(gateway.writes()).toEqual([`POST /automations`]);
    expect(gateway.requests[0].body).toMatchObject({
      skills: [],
      modelPreference: null,
      scheduleCron: "0 9 * * *",
      // The user's own zone, in which the typed time is meant.
      scheduleTimezone: Intl.DateTimeFormat().resolvedOptions().timeZone,
      status: "active",
    });
  });

  it("sends exactly the requests and bodies an update calls for", async () => {
    window.localStorage.setItem(
      "zenlark_skills",
      JSON.stringify([
        {
          id: "s1",
          name: "A",
          description: "",
          category: "",
          systemPrompt: "",
          tier: "standard",
          createdAt: "x",
        },
      ]),
    );
    window.localStorage.setItem(
      "zenlark_assistants",
      JSON.stringify([
        {
          ...assistantFields,
          id: "a1",
          trigger: "manual",
          triggerConfig: {},
          selectedTools: [],
          runCount: 0,
          createdAt: "x",
        },
      ]),
    );
    await withGateway({
      "PUT /skills/s1": { data: {} },
      "POST /skills/s1/versions": { data: {} },
      "POST /assistants/a1/pause": { data: {} },
      "PUT /assistants/a1": { data: {} },
    });
    const skills = createSkillStore();
    const assistants = createAssistantStore();
    skills.getState().update("s1", {
      name: "",
      category: "ops",
      systemPrompt: "New prompt",
      tier: "premium",
    });
    assistants.getState().update("a1", {
      status: "paused",
      selectedTools: ["t1"],
      trigger: "email",
      runCount: 3,
    });
    assistants.getState().update("a1", { runCount: 4, lastRunStatus: "success" }); // local-only fields: nothing sent
    await vi.waitFor(() => expect(gateway.requests).toHaveLength(4));
    await new Promise((r) => setTimeout(r, 50));

    const byPath = Object.fromEntries(
      gateway.requests.map((r) => [`${r.method} ${r.path}`, r.body]),
    );
    expect(byPath).toEqual({
      "PUT /skills/s1": { category: "ops" },
      "POST /skills/s1/versions": { systemPrompt: "New prompt" },
      "POST /assistants/a1/pause": undefined,
      "PUT /assistants/a1": { tools: ["t1"], triggerType: "email" },
    });
    expect(assistants.getState().records[0].runCount).toBe(4);
    expect([skills.getState().sync, assistants.getState().sync]).toEqual([{}, {}]);
  });

  it("puts a tool back, marked failed, when its delete fails", async () => {
    window.localStorage.setItem(
      "zenlark_tools",
      JSON.stringify([
        {
          id: "t1",
          name: "x",
          toolType: "custom",
          color: "#000",
          letter: "X",
          connected: true,
          createdAt: "x",
        },
      ]),
    );
    await withGateway({ "DELETE /tools/t1": { status: 500, body: "down" } });
    const store = createToolStore();
    const [cached] = store.getState().records;
    store.getState().remove("t1");
    expect(stored("zenlark_tools")).toEqual([]);
    await vi.waitFor(() =>
      expect(warn).toHaveBeenCalledWith("[records] tool delete failed:", expect.anything()),
    );
    expect(store.getState().records).toEqual([cached]);
    expect(stored("zenlark_tools")).toEqual([cached]);
    expect(store.getState().sync).toEqual({
      t1: { status: "failed", write: "delete", error: "API Error 500: down" },
    });
  });
});

describe("webhook secrets", () => {
  const cached = (triggerConfig: Record<string, unknown>) => ({
    ...assistantFields,
    id: "a1",
    trigger: "webhook",
    triggerConfig,
    selectedTools: [],
    runCount: 0,
    createdAt: "x",
  });

  const filedSecret = (id: string) =>
    window.sessionStorage.getItem(`zenlark_secret:zenlark_webhook_secret_${id}`);
  const webhookKeys = () =>
    Object.keys(window.sessionStorage).filter((key) => key.includes("webhook_secret"));

  it.each([
    [
      "deleting an assistant deletes its webhook secret",
      { "POST /assistants": { data: { id: "gw-d1" } }, "DELETE /assistants/gw-d1": { data: null } },
      "gw-d1",
      [],
    ],
    [
      "deleting a temporary assistant that never reached the Gateway deletes its webhook secret",
      { "POST /assistants": { status: 503, body: "down" } },
      null,
      [],
    ],
    [
      "an assistant whose delete the Gateway refuses keeps its webhook secret",
      {
        "POST /assistants": { data: { id: "gw-d2" } },
        "DELETE /assistants/gw-d2": { status: 500, body: "down" },
      },
      "gw-d2",
      ["zenlark_secret:zenlark_webhook_secret_gw-d2"],
    ],
  ])("%s", async (_, routes, gatewayId, left) => {
    await withGateway(routes as Record<string, Route>);
    const store = createAssistantStore();
    const created = store.getState().create({
      ...assistantFields,
      trigger: "webhook",
      triggerConfig: { secret: "s3cret" },
    });
    const id = gatewayId ?? created.id;
    // Settled: acknowledged under the Gateway's id, or failed under the temporary one.
    await vi.waitFor(() => expect(store.getState().sync[created.id]?.status).not.toBe("pending"));
    expect(filedSecret(id)).toBe("s3cret");

    store.getState().remove(id);
    await vi.waitFor(() => expect(store.getState().sync[id]?.status).not.toBe("pending"));
    expect(webhookKeys()).toEqual(left);
  });

  it("moves a secret still in the cached text to protected storage on the next write, and puts it back on load", async () => {
    window.localStorage.setItem(
      "zenlark_assistants",
      JSON.stringify([cached({ secret: "legacy", senderContains: "a" })]),
    );
    const store = createAssistantStore();
    expect(store.getState().records[0].triggerConfig.secret).toBe("legacy");
    expect(window.localStorage.getItem("zenlark_assistants")).toContain("legacy");
    store.getState().update("a1", { runCount: 1 }); // any write of the assistants list
    expect(window.localStorage.getItem("zenlark_assistants")).not.toContain("legacy");
    await vi.waitFor(() =>
      expect(window.sessionStorage.getItem("zenlark_secret:zenlark_webhook_secret_a1")).toBe(
        "legacy",
      ),
    );

    const reloaded = createAssistantStore();
    expect(reloaded.getState().records[0].triggerConfig).toEqual({ senderContains: "a" });
    await restoreWebhookSecrets(reloaded);
    expect(reloaded.getState().records[0].triggerConfig).toEqual({
      senderContains: "a",
      secret: "legacy",
    });
  });
});
