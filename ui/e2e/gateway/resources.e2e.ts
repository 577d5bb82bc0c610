// The library resources of the real Gateway, driven through the interface's
// own endpoint catalogue with the bodies the library store sends, and runs
// answered by the scripted upstream.
import { afterAll, beforeAll, expect, test } from "vitest";
import { startGateway, type RunningGateway } from "../harness/gateway";
import { startUpstream, type ScriptedUpstream } from "../harness/upstream";
import type { GatewayError as GatewayErrorType } from "../../src/platform/gateway/client";

async function loadApi() {
  return {
    ...(await import("../../src/features/skills/api")),
    ...(await import("../../src/features/assistants/api")),
    ...(await import("../../src/features/automations/api")),
    ...(await import("../../src/features/tools/api")),
    ...(await import("../../src/features/workspace/api")),
    ...(await import("../../src/features/vuzuze/api")),
  };
}
type Api = Awaited<ReturnType<typeof loadApi>>;
type SetConnection = typeof import("../../src/platform/gateway/client").setGatewayConnection;

type Row = Record<string, unknown>;

let upstream: ScriptedUpstream;
let gateway: RunningGateway;
let api: Api;
let setGatewayConnection: SetConnection;
let GatewayError: typeof GatewayErrorType;

beforeAll(async () => {
  // The interface modules read their defaults from the page; in Node there is
  // none, so give them the little they look at before loading them.
  const storage = new Map<string, string>();
  const localStorage = {
    getItem: (key: string) => storage.get(key) ?? null,
    setItem: (key: string, value: string) => void storage.set(key, value),
    removeItem: (key: string) => void storage.delete(key),
  };
  Object.assign(globalThis, { window: { location: new URL("http://127.0.0.1/"), localStorage } });
  api = await loadApi();
  ({ GatewayError, setGatewayConnection } = await import("../../src/platform/gateway/client"));
  upstream = await startUpstream();
  gateway = await startGateway({
    env: { ZENLARK_UPSTREAM_URL: upstream.url, ZENLARK_RUN_MODEL: "scripted-model" },
  });
  setGatewayConnection({ apiKey: gateway.apiKey, baseUrl: gateway.url });
});

afterAll(async () => {
  await gateway?.stop();
  await upstream?.stop();
});

async function failure(promise: Promise<unknown>): Promise<GatewayErrorType> {
  const error = await promise.then(
    () => null,
    (e: unknown) => e,
  );
  expect(error).toBeInstanceOf(GatewayError);
  return error as GatewayErrorType;
}

test("records created with the library store's bodies read back as its hydrate maps them", async () => {
  const skill = await api.skills.create({
    name: "Deal Room Summary",
    slug: "deal-room-summary-k3x9",
    description: "Summarises a deal room",
    category: "Sales",
    systemPrompt: "You summarise deal rooms.",
  });
  await api.skills.update(skill.id as string, { name: "Deal Room Brief", category: "Legal" });
  await api.skills.createVersion(skill.id as string, { systemPrompt: "Version two." });
  await api.skills.publish(skill.id as string);
  const detail = await api.skills.get(skill.id as string);
  expect(detail).toMatchObject({ name: "Deal Room Brief", category: "Legal", status: "published" });
  expect(detail.latestVersion).toMatchObject({
    system_prompt: "Version two.",
    model_tier: "standard",
  });

  const assistant = await api.assistants.create({
    name: "Inbox Responder",
    description: "",
    systemPrompt: "You answer e-mail politely.",
    tools: ["tool-1"],
    skills: [],
    modelPreference: null,
    triggerType: "webhook",
    triggerConfig: { senderContains: "@example.com", secret: "a".repeat(32) },
  });
  await api.assistants.activate(assistant.id as string);
  const assistants = await api.assistants.list();
  const listed = assistants.find((row) => row.id === assistant.id)!;
  expect(listed.status).toBe("active");
  expect(listed.trigger_type).toBe("webhook");
  expect(JSON.parse(listed.trigger_config as string)).toEqual({
    senderContains: "@example.com",
    secret: "a".repeat(32),
  });
  expect(JSON.parse(listed.tools as string)).toEqual(["tool-1"]);

  const automation = await api.automations.create({
    name: "Morning brief",
    description: "",
    systemPrompt: "Write the morning brief.",
    tools: [],
    skills: [],
    channels: [],
    modelPreference: null,
    scheduleCron: "0 10 * * *",
    scheduleTimezone: "UTC",
  });
  await api.automations.update(automation.id as string, { scheduleCron: "30 7 * * 1-5" });
  expect((await api.automations.get(automation.id as string)).schedule_cron).toBe("30 7 * * 1-5");

  const tool = await api.tools.create({
    name: "Filesystem",
    toolType: "mcp_stdio",
    config: {},
    permissions: {},
  });
  // The interface starts a tool whose Gateway status is "connected" after each hydrate.
  expect(tool.status).toBe("connected");
  await api.tools.delete(tool.id as string);
  expect((await api.tools.list()).some((row) => row.id === tool.id)).toBe(false);
});

test("schema errors and another tenant's ids surface as GatewayErrors", async () => {
  const bad = await failure(api.assistants.create({ name: "No prompt" }));
  expect(bad.status).toBe(400);
  expect(bad.message).toBe("API Error 400: systemPrompt is required");

  const badCron = await failure(
    api.automations.create({ name: "x", systemPrompt: "y", scheduleCron: "daily" }),
  );
  expect(badCron.status).toBe(400);
  expect(badCron.body).toContain("scheduleCron");

  const mine = await api.skills.create({ name: "Mine", slug: "mine-1" });
  const otherKey = await gateway.createKey({ tenant: "other", email: "o@example.com" });
  setGatewayConnection({ apiKey: otherKey, baseUrl: gateway.url });
  try {
    expect((await failure(api.skills.get(mine.id as string))).status).toBe(404);
    expect((await failure(api.skills.delete(mine.id as string))).status).toBe(404);
    expect((await api.skills.list()).length).toBe(0);
  } finally {
    setGatewayConnection({ apiKey: gateway.apiKey, baseUrl: gateway.url });
  }
  expect((await api.skills.get(mine.id as string)).name).toBe("Mine");
});

test("Run Now goes through the scripted upstream and leaves a run record", async () => {
  const assistant = await api.assistants.create({
    name: "Runner",
    systemPrompt: "You are terse.",
    triggerType: "manual",
    triggerConfig: {},
  });
  const id = assistant.id as string;
  const before = upstream.requests.length;
  upstream.enqueue({
    kind: "text",
    pieces: ["All ", "done."],
    usage: { prompt_tokens: 40, completion_tokens: 2 },
  });

  // The editor's Run Now sends no input.
  const run = await api.assistants.run(id, undefined);
  expect(run).toMatchObject({
    status: "success",
    outputPreview: "All done.",
    tokens: 42,
    error: null,
  });
  expect(typeof run.cost).toBe("number");

  const sent = upstream.requests[before].body as { model: string; messages: Row[] };
  expect(sent.model).toBe("scripted-model");
  expect(sent.messages[0]).toEqual({ role: "system", content: "You are terse." });

  const runs = await api.assistants.runs(id);
  expect(runs).toHaveLength(1);
  expect(runs[0]).toMatchObject({
    id: run.id,
    status: "success",
    trigger_type: "manual",
    tokens_prompt: 40,
    tokens_completion: 2,
    output_preview: "All done.",
    model_used: "scripted-model",
  });
  expect(typeof runs[0].started_at).toBe("string");
  expect(typeof runs[0].duration_ms).toBe("number");
  const detail = await api.assistants.runDetail(id, run.id as string);
  expect(detail.output).toBe("All done.");

  upstream.enqueue({ kind: "error", status: 503, body: "model is loading" });
  const failed = await api.automations.create({
    name: "Nightly",
    systemPrompt: "Summarise the day.",
    scheduleCron: "0 22 * * *",
  });
  const failedRun = await api.automations.run(failed.id as string);
  expect(failedRun.status).toBe("error");
  expect(failedRun.error).toContain("503");
  expect((await api.automations.get(failed.id as string)).last_run_status).toBe("error");

  const usage = await api.tenant.usage();
  const row = usage.find((r) => r.model === "scripted-model");
  expect(row).toMatchObject({ request_count: 2, tokens_prompt: 40, tokens_completion: 2 });
});

test("an outside service fires a webhook assistant only with its secret", async () => {
  const secret = "0123456789abcdef0123456789abcdef";
  const assistant = await api.assistants.create({
    name: "Hook",
    systemPrompt: "Triage tickets.",
    triggerType: "webhook",
    triggerConfig: { secret },
  });
  await api.assistants.activate(assistant.id as string);
  const hook = `${gateway.url}/webhooks/assistant/${assistant.id as string}`;
  const post = (url: string, headers: Record<string, string> = {}) =>
    fetch(url, {
      method: "POST",
      headers: { "Content-Type": "application/json", ...headers },
      body: JSON.stringify({ input: "Ticket 7: printer on fire" }),
    });

  expect((await post(hook)).status).toBe(401);
  expect((await post(`${hook}?token=wrong`)).status).toBe(401);
  upstream.enqueue(
    { kind: "text", pieces: ["Escalated."] },
    { kind: "text", pieces: ["Escalated again."] },
  );
  const accepted = await post(`${hook}?token=${encodeURIComponent(secret)}`);
  expect(accepted.status).toBe(202);
  // A webhook answers at once with the queued run; the outcome is read from the runs.
  const queued = ((await accepted.json()) as { data: Row }).data;
  expect(queued).toMatchObject({ status: "queued", tokens: 0, error: null });
  expect(typeof queued.id).toBe("string");
  expect((await post(hook, { "X-Zenlark-Token": secret })).status).toBe(202);

  await expect
    .poll(async () => (await api.assistants.runs(assistant.id as string)).map((r) => r.status))
    .toEqual(["success", "success"]);
  const runs = await api.assistants.runs(assistant.id as string);
  expect(runs.map((r) => r.trigger_type)).toEqual(["webhook", "webhook"]);
  const last = upstream.requests[upstream.requests.length - 1].body as { messages: Row[] };
  expect(last.messages[1]).toEqual({ role: "user", content: "Ticket 7: printer on fire" });
});

test("the skill catalogue's { skills } reply decodes, whole and filtered", async () => {
  const all = (await api.skillMarketplace.skills()).skills;
  expect(all.length).toBeGreaterThan(1);
  expect(all[0]).toMatchObject({ id: "bs1", name: "Summarize Document", category: "Productivity" });
  const found = await api.skillMarketplace.skills({ search: "email", category: "communication" });
  expect(found.skills.map((s) => s.id)).toEqual(["bs2"]);
});

test("skills exported as Markdown import into another tenant unchanged", async () => {
  const key = await gateway.createKey({ tenant: "markdown-source", email: "m@example.com" });
  const target = await gateway.createKey({ tenant: "markdown-target", email: "t@example.com" });
  setGatewayConnection({ apiKey: key, baseUrl: gateway.url });
  try {
    await api.skillMarketplace.installSkill("bs1");
    await api.skills.create({
      name: "Haiku",
      slug: "haiku-1",
      description: "Answers in verse",
      systemPrompt: "Reply as a haiku.\n\n---\n\nNever break the form.",
    });
    const exported = await api.skills.exportMarkdown();
    expect(exported.startsWith("# Summarize Document\n")).toBe(true);

    setGatewayConnection({ apiKey: target, baseUrl: gateway.url });
    const imported = await api.skills.importMarkdown(exported);
    expect(imported.map((s) => s.name)).toEqual(["Summarize Document", "Haiku"]);
    expect(await api.skills.exportMarkdown()).toBe(exported);
  } finally {
    setGatewayConnection({ apiKey: gateway.apiKey, baseUrl: gateway.url });
  }
});
