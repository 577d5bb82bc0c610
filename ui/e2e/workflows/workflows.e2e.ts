// Workflows in Chromium against the real Gateway and a scripted upstream: a
// two-step workflow built in the editor from the tenant's skills, run from
// the form its input schema describes, then read back in the run history.
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, beforeEach, expect, test } from "vitest";
import { openBrowser, type OpenBrowser } from "../harness/browser";
import { startGateway, type RunningGateway } from "../harness/gateway";
import { makeTempDir, removeTempDir } from "../harness/processes";
import { startUpstream, type ScriptedUpstream } from "../harness/upstream";

const KEY_ITEM = "zenlark_secret:zenlark_api_key";

let upstream: ScriptedUpstream;
let gateway: RunningGateway;
let browser: OpenBrowser;
let context: BrowserContext;
let page: Page;
let dataDir: string;

beforeAll(async () => {
  upstream = await startUpstream();
  dataDir = makeTempDir("workflows");
  gateway = await startGateway({
    ui: true,
    dataDir,
    env: { ZENLARK_UPSTREAM_URL: upstream.url, ZENLARK_RUN_MODEL: "scripted-model" },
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
  page = await context.newPage();
  await page.goto(gateway.url + "/");
  await page.evaluate(
    ([item, key]) => sessionStorage.setItem(item, key),
    [KEY_ITEM, gateway.apiKey],
  );
  await page.reload();
  await page.getByRole("menubar").waitFor({ timeout: 15_000 });
  await page.getByRole("button", { name: "Pin open" }).click();
});
afterEach(async () => {
  await context?.close();
});

async function createSkill(name: string, prompt: string): Promise<void> {
  const reply = await fetch(gateway.url + "/skills", {
    method: "POST",
    headers: { Authorization: `Bearer ${gateway.apiKey}`, "Content-Type": "application/json" },
    body: JSON.stringify({ name, slug: name.toLowerCase(), systemPrompt: prompt }),
  });
  expect(reply.status).toBe(201);
}

test("a two-step workflow made in the editor runs from its input form and shows its steps", async () => {
  await createSkill("Drafter", "Draft it.");
  await createSkill("Editor", "Edit it.");

  await page.getByRole("button", { name: "Workflows" }).click();
  await page.getByText("No workflows yet").waitFor();
  await page.getByRole("button", { name: "+ New Workflow" }).click();
  await page.getByLabel("Slug").fill("client-brief");
  await page.getByLabel("Name").fill("Client Brief");
  await page
    .getByLabel("Input schema (JSON)")
    .fill(
      JSON.stringify({ topic: { type: "string", required: true, placeholder: "What about?" } }),
    );
  await page.getByRole("button", { name: "+ Step" }).click();
  await page.getByRole("button", { name: "+ Step" }).click();
  const skills = page.getByLabel("Skill");
  await skills.nth(0).selectOption({ label: "Drafter" });
  await skills.nth(1).selectOption({ label: "Editor" });
  await page.getByPlaceholder("Use: {{prev.output}}").fill("Edit: {{prev.output}}");
  await page.getByRole("button", { name: "Save workflow" }).click();

  // The tab turns into the saved workflow's detail.
  await page.getByRole("heading", { name: "Client Brief" }).waitFor();
  await page.getByText("client-brief", { exact: true }).waitFor();
  const topic = page.getByLabel("topic *");
  expect(await topic.getAttribute("placeholder")).toBe("What about?");
  await topic.fill("Q3 launch");
  const before = upstream.requests.length;
  await page.getByRole("button", { name: "Run", exact: true }).click();
  await page.getByRole("heading", { name: "Final output" }).waitFor({ timeout: 20_000 });

  const sent = upstream.requests.slice(before).map((r) => r.body.messages as { content: string }[]);
  expect(sent).toHaveLength(2);
  expect(sent[0][0].content).toBe("Draft it.");
  expect(sent[0][1].content).toBe('{"topic":"Q3 launch"}');
  expect(sent[1][1].content).toBe("Edit: Hello from the scripted upstream.");

  await page.getByRole("tab", { name: "Run history" }).click();
  await page.getByText("Select a run to view step details.").waitFor();
  await page.locator(".zl-wf-run-item").first().click();
  const second = page.getByLabel("Step run 2");
  await second.waitFor();
  await expect
    .poll(() => page.getByLabel("Step run 1").textContent())
    .toContain("Hello from the scripted upstream.");
  await second.getByText("Input").click();
  expect(await second.textContent()).toContain("Edit: Hello from the scripted upstream.");
  expect(await second.textContent()).toContain("scripted-model");
});
