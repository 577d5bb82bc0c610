// A connector created while the user's key has been revoked: the real
// Gateway refuses the create, the connector stays listed with the "not saved
// — retry" mark, and once the user signs in with a valid key the retry saves
// it. Chromium against the real Gateway serving the built document.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, expect, test } from "vitest";
import { openBrowser, type OpenBrowser } from "../harness/browser";
import { startGateway, type RunningGateway } from "../harness/gateway";

let gateway: RunningGateway;
let browser: OpenBrowser;
let page: Page;

beforeAll(async () => {
  gateway = await startGateway({ ui: true });
  browser = await openBrowser();
  page = browser.page;
  await page.goto(gateway.url + "/");
});
afterAll(async () => {
  await browser?.close();
  await gateway?.stop();
});

async function signInWithKey(key: string): Promise<void> {
  await page.getByRole("button", { name: "Use a different gateway or paste an API key" }).click();
  await page.getByLabel("API key (optional)").fill(key);
  await page.getByRole("button", { name: "Sign in with API key" }).click();
  await page.getByRole("menubar").waitFor();
}

/** Revokes the key through the Gateway, as its owner would: refused from the next request on. */
async function revoke(key: string): Promise<void> {
  const headers = { Authorization: `Bearer ${key}` };
  const listed = await fetch(`${gateway.url}/keys`, { headers });
  const { data } = (await listed.json()) as { data: { id: string; current?: boolean }[] };
  const own = data.find((entry) => entry.current);
  if (!own) throw new Error("the key is not listed as the caller's own");
  const removed = await fetch(`${gateway.url}/keys/${own.id}`, { method: "DELETE", headers });
  if (!removed.ok) throw new Error(`revoking the key answered ${removed.status}`);
}

async function gatewayTools(): Promise<string[]> {
  const response = await fetch(`${gateway.url}/tools`, {
    headers: { Authorization: `Bearer ${gateway.apiKey}` },
  });
  const { data } = (await response.json()) as { data: { name: string }[] };
  return data.map((tool) => tool.name);
}

test("a create the Gateway refuses stays listed with a retry mark, and the retry saves it", async () => {
  const key = await gateway.createKey({ email: "rita@example.com", name: "Rita Levi" });
  await page.getByTestId("splash").waitFor({ state: "detached" });
  await signInWithKey(key);
  await page.getByRole("button", { name: "Pin open" }).click();
  await revoke(key);

  await page.getByRole("button", { name: "Add connector" }).click();
  const dialog = page.getByRole("dialog", { name: "Add MCP Connector" });
  await dialog.getByLabel("Connector Name").fill("Files");
  // A local connector: the dialog closes at once and leaves the saving to the record store.
  await dialog.getByLabel("Type").selectOption("mcp_stdio");
  await dialog.getByLabel("MCP Server URL").fill("node files.js");
  await dialog.getByRole("button", { name: "Connect" }).click();

  const row = page.locator(".zl-conn-nav-row", { hasText: "Files" });
  const retry = row.getByRole("button", { name: "retry" });
  await retry.waitFor();
  expect(await row.locator(".zl-sync-mark").textContent()).toMatch(/^not saved — retry/);
  expect(await row.locator(".zl-sync-mark").getAttribute("title")).toMatch(/^API Error 401/);
  expect(await gatewayTools()).toEqual([]);

  // A new key takes the revoked one's place; the reload at sign-in keeps the unsaved connector.
  await page.getByRole("menuitem", { name: "File" }).click();
  await page.getByRole("menuitem", { name: "Sign Out" }).click();
  await signInWithKey(await gateway.createKey({ email: "rita@example.com", name: "Rita Levi" }));
  await retry.click();

  await row.locator(".zl-sync-mark").waitFor({ state: "detached" });
  expect(await row.textContent()).toContain("Files");
  expect(await gatewayTools()).toEqual(["Files"]);
  const cached = await page.evaluate(() => localStorage.getItem("zenlark_tools") ?? "[]");
  expect((JSON.parse(cached) as { id: string }[]).map((t) => t.id.startsWith("tmp-"))).toEqual([
    false,
  ]);
});
