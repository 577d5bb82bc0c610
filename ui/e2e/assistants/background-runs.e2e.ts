// Background assistants and engines in Chromium against the real Gateway and
// a scripted upstream: triggers fire on the Gateway (a webhook, a schedule
// reached by shifting the Gateway's clock, Run Now) and the runs show in Activity.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, beforeEach, expect, test } from "vitest";
import { openBrowser, type OpenBrowser } from "../harness/browser";
import { openSignedIn } from "../harness/signed-in";
import { startGateway, type RunningGateway } from "../harness/gateway";
import { makeTempDir, removeTempDir } from "../harness/processes";
import { startUpstream, type ScriptedUpstream } from "../harness/upstream";

const poll = <T>(read: () => T | Promise<T>) => expect.poll(read, { timeout: 20_000 });

let upstream: ScriptedUpstream;
let gateway: RunningGateway;
let browser: OpenBrowser;
let context: BrowserContext;
let page: Page;
let dataDir: string;
let clockFile: string;

beforeAll(async () => {
  upstream = await startUpstream();
  dataDir = makeTempDir("background-runs");
  clockFile = join(dataDir, "clock-shift");
  // A manual run slower than a second is answered "running".
  writeFileSync(join(dataDir, "settings.json"), JSON.stringify({ run_reply_wait_seconds: 1 }));
  gateway = await startGateway({
    ui: true,
    dataDir,
    env: {
      ZENLARK_UPSTREAM_URL: upstream.url,
      ZENLARK_RUN_MODEL: "scripted-model",
      ZENLARK_TEST_CLOCK_FILE: clockFile,
    },
  });
  browser = await openBrowser();
});
afterAll(async () => {
  await browser?.close();
  await gateway?.stop();
  await upstream?.stop();
  if (dataDir) removeTempDir(dataDir);
});
beforeEach(async () => {
  context = await browser.browser.newContext({ viewport: { width: 1280, height: 800 } });
  await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: gateway.url });
  page = await context.newPage();
  await openSignedIn(page, gateway.url, gateway.apiKey);
  await page.getByRole("button", { name: "Pin open" }).click();
});
afterEach(async () => {
  await context?.close();
});

async function api(path: string): Promise<Record<string, unknown>[]> {
  const reply = await fetch(gateway.url + path, {
    headers: { Authorization: `Bearer ${gateway.apiKey}` },
  });
  return ((await reply.json()) as { data: Record<string, unknown>[] }).data;
}

async function listed(collection: string, name: string) {
  const records = await api(collection);
  return records.find((r) => r.name === name);
}

async function openActivity(): Promise<void> {
  await page.getByRole("menuitem", { name: "View" }).click();
  await page.getByRole("menuitem", { name: "Activity" }).click();
  await page.getByRole("heading", { name: "Activity" }).waitFor();
}

test("a webhook assistant created active answers posts with its token and shows in Activity", async () => {
  await page.getByRole("button", { name: "New assistant" }).click();
  await page.getByLabel("Name").fill("Hook triage");
  await page.getByLabel("Instructions").fill("Triage the ticket.");
  await page.getByLabel("Trigger type").selectOption("webhook");
  await page.getByRole("button", { name: "Active" }).click();
  await page.getByRole("button", { name: "Create Assistant" }).click();

  // The URL names the Gateway's id once the create is acknowledged.
  const urlBox = page.getByTestId("webhook-url");
  await poll(async () => (await urlBox.textContent()) ?? "").not.toContain("tmp-");
  await page.getByRole("button", { name: "Generate" }).click();
  expect(await page.getByTestId("webhook-secret").textContent()).toMatch(
    /^\*{16}\.\.\.[0-9a-f]{4}$/,
  );
  expect(await urlBox.textContent()).toMatch(/\?token=\*{16}\.\.\.[0-9a-f]{4}$/);
  await page.getByRole("button", { name: "Save Changes" }).click();
  const copy = page.getByRole("button", { name: "Copy webhook URL" });
  await copy.click();
  await poll(() => copy.textContent()).toBe("Copied!");
  const url = await page.evaluate(() => navigator.clipboard.readText());
  expect(url).toMatch(/\/webhooks\/assistant\/[^?]+\?token=[0-9a-f]{32}$/);

  const post = (target: string) =>
    fetch(target, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ input: "ticket 42" }),
    });
  expect((await post(url.split("?")[0])).status).toBe(401);
  // Accepted at once: the assistant was created active and its secret saved.
  await poll(async () => (await post(url)).status).toBe(202);

  await openActivity();
  const row = page.locator("tr", { hasText: "Hook triage" });
  await poll(async () => {
    await page.getByRole("button", { name: "Refresh" }).click();
    return (await row.first().textContent()) ?? "";
  }).toContain("success");
  await row.first().click();
  const panel = page.getByRole("complementary", { name: "Run details" });
  expect(await panel.textContent()).toContain("webhook");
  expect(await page.getByTestId("activity-output").textContent()).toBe(
    "Hello from the scripted upstream.",
  );
});

test("an engine saved active for the next minute fires on the Gateway and shows in Activity", async () => {
  // Far from a minute's end, so the minute typed is still the next one when saved.
  while (new Date().getSeconds() > 45) await new Promise((r) => setTimeout(r, 1000));
  const due = new Date(Math.floor(Date.now() / 60_000) * 60_000 + 60_000);
  const hour = due.getHours() % 12 === 0 ? 12 : due.getHours() % 12;

  await page.getByRole("button", { name: "New engine" }).click();
  await page.getByLabel("Name").fill("Next minute brief");
  await page.getByLabel("Hour").fill(String(hour));
  await page.getByLabel("Minute").fill(String(due.getMinutes()).padStart(2, "0"));
  await page.getByLabel("AM or PM").selectOption(due.getHours() < 12 ? "AM" : "PM");
  await page.getByLabel("Instructions").fill("Write the brief.");
  await page.getByRole("button", { name: "Active" }).click();
  await page.getByRole("button", { name: "Create Automation" }).click();
  await poll(async () => (await listed("/automations", "Next minute brief"))?.status).toBe(
    "active",
  );

  // Move the Gateway's clock just past the minute instead of waiting for it.
  writeFileSync(clockFile, String((due.getTime() - Date.now()) / 1000 + 0.3));
  const automation = (await listed("/automations", "Next minute brief"))!;
  await poll(async () => (await api(`/automations/${String(automation.id)}/runs`)).length).toBe(1);

  await openActivity();
  const row = page.locator("tr", { hasText: "Next minute brief" });
  await poll(async () => {
    await page.getByRole("button", { name: "Refresh" }).click();
    return (await row.first().textContent()) ?? "";
  }).toContain("success");
  expect(await row.first().textContent()).toContain("Engine");
  expect(await row.first().textContent()).toContain("schedule");
});

test("Run Now shows an assistant's output and an engine's slow run as queued", async () => {
  await page.getByRole("button", { name: "New assistant" }).click();
  await page.getByLabel("Name").fill("By hand");
  await page.getByLabel("Instructions").fill("Do it.");
  await page.getByRole("button", { name: "Run Now" }).click();
  // The first Run Now creates it; the Gateway has not confirmed it yet.
  await page.getByText("Save the assistant first — it's still syncing to the server.").waitFor();
  await poll(async () => Boolean(await listed("/assistants", "By hand"))).toBe(true);
  upstream.enqueue({
    kind: "text",
    pieces: ["Done by hand."],
    usage: { prompt_tokens: 1200, completion_tokens: 34 },
  });
  await page.getByRole("button", { name: "Run Now" }).click();
  await page.getByRole("heading", { name: "Run Output" }).waitFor({ timeout: 20_000 });
  expect(await page.locator(".zl-ed-output").textContent()).toBe("Done by hand.");
  expect(await page.locator(".zl-ed-result-usage").textContent()).toContain("1,234 tokens");

  upstream.enqueue({ kind: "text", pieces: ["Slow engine."], delayMs: 3000 });
  await page.getByRole("button", { name: "New engine" }).click();
  await page.getByLabel("Name").fill("Slow engine");
  await page.getByLabel("Instructions").fill("Take your time.");
  await page.getByRole("button", { name: "Create Automation" }).click();
  await poll(async () => Boolean(await listed("/automations", "Slow engine"))).toBe(true);
  await page.getByRole("button", { name: "Run Now" }).click();
  await page
    .getByText("Run queued — refresh Activity to see the result.")
    .waitFor({ timeout: 20_000 });
  expect(await page.getByRole("heading", { name: "Run Output" }).count()).toBe(1);
});
