// Onboarding and the Packs view in Chromium against the real Gateway: a new
// tenant walks the overlay (built-in pack, role, connector skipped, first
// assistant) and does not meet it again after a reload; the Packs view
// installs a pack pasted as text.
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, expect, test } from "vitest";
import { openBrowser, type OpenBrowser } from "../harness/browser";
import { startGateway, type RunningGateway } from "../harness/gateway";

const KEY_ITEM = "zenlark_secret:zenlark_api_key";

let gateway: RunningGateway;
let browser: OpenBrowser;
let context: BrowserContext | undefined;

beforeAll(async () => {
  gateway = await startGateway({ ui: true, onboarded: false });
  browser = await openBrowser();
});
afterAll(async () => {
  await browser?.close();
  await gateway?.stop();
});
afterEach(async () => {
  await context?.close();
});

async function signedIn(key: string): Promise<Page> {
  context = await browser.browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await page.goto(gateway.url + "/");
  await page.evaluate(([item, value]) => sessionStorage.setItem(item, value), [KEY_ITEM, key]);
  await page.reload();
  await page.getByRole("menubar").waitFor({ timeout: 15_000 });
  return page;
}

async function gatewayGet(key: string, path: string): Promise<unknown> {
  const reply = await fetch(gateway.url + path, { headers: { Authorization: `Bearer ${key}` } });
  return ((await reply.json()) as { data: unknown }).data;
}

test("a new tenant is walked through onboarding once", async () => {
  const page = await signedIn(gateway.apiKey);
  const overlay = page.getByRole("dialog", { name: "Onboarding" });
  await overlay.getByText("Welcome to Zenlark").waitFor({ timeout: 15_000 });
  const next = overlay.getByRole("button", { name: "Next" });
  await next.click();

  await overlay.getByText("Marketing Agency").click();
  await next.click();
  await overlay.getByText("Pick your role").waitFor({ timeout: 15_000 });
  await overlay.getByText("Media Buyer").click();
  await next.click();

  await overlay.getByText("Pick starter skills").waitFor();
  if (await next.isDisabled()) await overlay.locator(".zl-card").first().click();
  await next.click();
  await overlay.getByText("Connect a tool").waitFor({ timeout: 15_000 });
  await next.click();

  await overlay.getByLabel("Name").fill("Pulse helper");
  await overlay.getByRole("button", { name: "Create assistant" }).click();
  await overlay.getByText("All set.").waitFor({ timeout: 15_000 });

  const tenant = (await gatewayGet(gateway.apiKey, "/tenants/current")) as {
    onboarded_at: string | null;
  };
  expect(tenant.onboarded_at).toBeTruthy();
  const assistants = (await gatewayGet(gateway.apiKey, "/assistants")) as { name: string }[];
  expect(assistants.map((a) => a.name)).toEqual(["Pulse helper"]);
  const skills = (await gatewayGet(gateway.apiKey, "/skills")) as unknown[];
  expect(skills.length).toBeGreaterThanOrEqual(17);
  const current = (await gatewayGet(gateway.apiKey, "/workspace-profiles/me/current")) as {
    profile: { slug: string } | null;
  };
  expect(current.profile?.slug).toBe("media-buyer");

  await overlay.getByRole("button", { name: "Start using Zenlark" }).click();
  await overlay.waitFor({ state: "detached" });
  await page.reload();
  await page.getByRole("menubar").waitFor({ timeout: 15_000 });
  // Give the check its request before looking.
  await page.waitForTimeout(1500);
  expect(await overlay.count()).toBe(0);
});

test("the Packs view installs a pack pasted as text", async () => {
  const key = await gateway.createKey({ tenant: "paster", email: "p@example.com" });
  const page = await signedIn(key);
  // Later here than onboarding: this machine has closed the overlay.
  const overlay = page.getByRole("dialog", { name: "Onboarding" });
  await overlay.getByRole("button", { name: "Skip" }).click({ timeout: 15_000 });

  await page.getByRole("button", { name: "Pin open" }).click();
  await page.getByRole("button", { name: "Packs" }).first().click();
  const pack = {
    spec: "zenlark-pack/v1",
    slug: "tiny",
    name: "Tiny",
    version: "0.1.0",
    skills: [{ slug: "tidy", name: "Tidy", systemPrompt: "Tidy the text." }],
  };
  await page.getByLabel("Pack JSON").fill(JSON.stringify(pack));
  await page.getByText("tiny.pack.json · v0.1.0").waitFor();
  await page.getByRole("button", { name: "Install pack" }).click();
  await page.getByText("Installed tiny").waitFor({ timeout: 15_000 });
  await page.getByText("Skills: 1").waitFor();
  const skills = (await gatewayGet(key, "/skills")) as { slug: string }[];
  expect(skills.map((s) => s.slug)).toEqual(["tidy"]);
});
