// A network MCP server added in a browser tab (no desktop host): the
// connector dialog tests it through the Gateway, the Gateway keeps its key,
// and the chat model calls its tool through the Gateway.
import { randomBytes } from "node:crypto";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, expect, test } from "vitest";
import { openBrowser, type OpenBrowser } from "../harness/browser";
import { startGateway, type RunningGateway } from "../harness/gateway";
import {
  makeTempDir,
  removeTempDir,
  repoRoot,
  startProcess,
  type ManagedProcess,
} from "../harness/processes";
import { openSignedIn, sendChat } from "../harness/signed-in";
import { startUpstream, type ScriptedUpstream } from "../harness/upstream";

const KEY = "fixture-key-4711";

let server: ManagedProcess;
let serverUrl: string;
let upstream: ScriptedUpstream;
let gateway: RunningGateway;
let browser: OpenBrowser;
const dataDir = makeTempDir("network-mcp");

beforeAll(async () => {
  server = startProcess("node", [
    join(repoRoot, "server/tests/fixtures/mcp-http-server.mjs"),
    "--port",
    "0",
    "--key",
    KEY,
  ]);
  const [, port] = await server.waitForLine(/^listening (\d+)/);
  serverUrl = `http://127.0.0.1:${port}/mcp`;
  upstream = await startUpstream();
  // The fixture listens on loopback, which the Gateway refuses unless told.
  writeFileSync(
    join(dataDir, "settings.json"),
    JSON.stringify({ mcp_allow_private_addresses: true }),
  );
  gateway = await startGateway({
    ui: true,
    dataDir,
    env: {
      ZENLARK_UPSTREAM_URL: upstream.url,
      ZENLARK_SECRET_KEY: randomBytes(32).toString("base64"),
    },
  });
  browser = await openBrowser();
});

afterAll(async () => {
  await browser?.close();
  await gateway?.stop();
  await upstream?.stop();
  await server?.stop();
  removeTempDir(dataDir);
});

const poll = <T>(read: () => T | Promise<T>, timeout = 15_000) =>
  expect.poll(read, { timeout, interval: 100 });

/** The connector's status dot, drawn afresh: the list shows the status it had when drawn. */
async function dotStatus(page: Page): Promise<string | null> {
  const section = page.locator(".zl-nav-item", { hasText: /^Connectors$/ });
  await section.click();
  await section.click();
  return page
    .locator(".zl-conn-nav-open", { hasText: "Calc" })
    .locator(".zl-conn-dot")
    .getAttribute("data-status");
}

test("add a network server in a browser tab, test it, save, and the model calls its tool", async () => {
  const { page } = browser;
  await openSignedIn(page, gateway.url, gateway.apiKey);
  await page.locator('[title="Pin sidebar open"]').click();
  await page.locator(".zl-conn-nav-add").click();

  const dialog = page.getByRole("dialog", { name: "Add MCP Connector" });
  await dialog.getByLabel("Connector Name").fill("Calc");
  await dialog.getByLabel("Type").selectOption({ label: "MCP Server (SSE)" });
  await dialog.getByLabel("Server URL").fill(serverUrl);
  await dialog.getByLabel("API key").fill("wrong-key");
  await dialog.getByRole("button", { name: "Test", exact: true }).click();
  await poll(() => dialog.getByRole("status").textContent()).toMatch(/401/);

  await dialog.getByLabel("API key").fill(KEY);
  await dialog.getByRole("button", { name: "Test", exact: true }).click();
  await poll(() => dialog.getByRole("status").textContent()).toMatch(/^Found \d+ tools: .*\badd\b/);
  await dialog.getByRole("button", { name: "Connect" }).click();
  await dialog.waitFor({ state: "detached" });

  // Saved on the Gateway with its URL and key; this tab keeps no key.
  const listed = await fetch(`${gateway.url}/tools`, {
    headers: { Authorization: `Bearer ${gateway.apiKey}` },
  }).then((r) => r.json() as Promise<{ data: Record<string, unknown>[] }>);
  expect(listed.data).toEqual([
    expect.objectContaining({
      name: "Calc",
      tool_type: "mcp_sse",
      config: { serverUrl },
      has_key: true,
    }),
  ]);
  const stored = await page.evaluate(() =>
    JSON.stringify({ ...window.localStorage, ...window.sessionStorage }),
  );
  expect(stored).not.toContain(KEY);
  await poll(() => dotStatus(page)).toBe("ready");

  upstream.enqueue(
    { kind: "tool_call", name: "calc__add", arguments: { a: 19, b: 23 } },
    { kind: "text", pieces: ["The sum is 42."] },
  );
  await page.getByRole("button", { name: /MiniMax/ }).click();
  await page.getByRole("button", { name: /Claude Sonnet 4\.6/ }).click();
  await sendChat(page, "What is 19 + 23?");

  await poll(() => page.locator(".zl-chat-toolcard").first().textContent(), 30_000).toContain(
    "calc__add",
  );
  await poll(() => page.locator(".zl-chat-toolresult").first().textContent(), 30_000).toContain(
    "42",
  );
  const offered = (upstream.requests[0].body.tools as { function: { name: string } }[]).map(
    (t) => t.function.name,
  );
  expect(offered).toEqual(expect.arrayContaining(["calc__add", "calc__echo"]));
  // The tool's answer goes back to the model as the call's result.
  await poll(() => upstream.requests.length).toBe(2);
  expect(upstream.requests[1].body.messages).toContainEqual(
    expect.objectContaining({ role: "tool", content: "42" }),
  );
});
