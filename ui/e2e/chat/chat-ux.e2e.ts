// The chat and the frame as a person meets them, in Chromium against the real
// Gateway relaying to a scripted upstream that can fail on cue: failures
// shown with the Gateway's words, an unreachable Gateway, scrolling and focus
// during a reply, shortcuts, popups and Undo.
import { createServer, request as forward, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, beforeEach, expect, test } from "vitest";
import { openBrowser, type OpenBrowser } from "../harness/browser";
import { startGateway, type RunningGateway } from "../harness/gateway";
import { openSignedIn, sendChat } from "../harness/signed-in";
import {
  sse,
  sseEvent,
  startScriptedServer,
  type Reply,
} from "../../src/features/chat/testing/scripted-server";

const poll = <T>(read: () => T | Promise<T>) => expect.poll(read, { timeout: 15_000 });

let upstream: Awaited<ReturnType<typeof startScriptedServer>>;
let script: Reply[] = [];
let gateway: RunningGateway;
let browser: OpenBrowser;
let context: BrowserContext;
let page: Page;

beforeAll(async () => {
  upstream = await startScriptedServer([
    (res, req) => (script.shift() ?? sse([sseEvent("Fine."), "data: [DONE]\n\n"]))(res, req),
  ]);
  gateway = await startGateway({ ui: true, env: { ZENLARK_UPSTREAM_URL: `${upstream.url}/v1` } });
  browser = await openBrowser();
});
afterAll(async () => {
  await browser?.close();
  await gateway?.stop();
  await upstream?.close();
});
beforeEach(async () => {
  context = await browser.browser.newContext({ viewport: { width: 1280, height: 800 } });
  page = await context.newPage();
});
afterEach(async () => {
  script = [];
  await context?.close();
});

const openApp = (apiKey = gateway.apiKey) => openSignedIn(page, gateway.url, apiKey);
const send = (text: string) => sendChat(page, text);

const replies = () => page.locator(".zl-chat-bubble-assistant");

const focusedLabel = () => page.evaluate(() => document.activeElement?.getAttribute("aria-label"));

test("a reply the provider cuts off keeps its text, says so, and Retry gives the whole answer", async () => {
  script.push(
    (res) => {
      res.writeHead(200, { "Content-Type": "text/event-stream" });
      res.write(sseEvent("Lorem ipsum dolor sit amet,"));
      setTimeout(() => res.socket?.destroy(), 100);
    },
    sse([sseEvent("Lorem ipsum dolor sit amet, consectetur."), "data: [DONE]\n\n"]),
  );
  await openApp();
  await send("Write the filler text");
  const cut = page.getByText("The answer was cut off: The model provider ended the stream early");
  await cut.waitFor();
  expect(await replies().last().textContent()).toContain("Lorem ipsum dolor sit amet,");

  await page.getByRole("button", { name: "Retry" }).click();
  await poll(async () => (await replies().last().locator(".zl-md").textContent())?.trim()).toBe(
    "Lorem ipsum dolor sit amet, consectetur.",
  );
  // The turn ended, so the composer has the focus again.
  await poll(focusedLabel).toBe("Message");
});

test("a refused request shows the Gateway's explanation under the status", async () => {
  script.push((res) => {
    res.writeHead(500, { "Content-Type": "text/plain" });
    res.end("model overloaded, retry in 20s");
  });
  await openApp();
  await send("Hello");
  await poll(() => replies().last().textContent()).toContain("Error 502");
  const note = page.getByRole("alert").filter({ hasText: "retry in 20s" });
  expect(await note.textContent()).toContain("answered 500: model overloaded, retry in 20s");
});

test("scrolling up during a reply stops following it; Jump to latest returns to the end", async () => {
  script.push(
    sse(
      [...Array.from({ length: 300 }, (_, i) => sseEvent(`line ${i}\n\n`)), "data: [DONE]\n\n"],
      40,
    ),
  );
  await openApp();
  await send("Count for me");
  const list = page.getByRole("log", { name: "Conversation" });
  await poll(async () => (await replies().last().textContent()) ?? "").toContain("line 30");
  await list.evaluate((node) => (node.scrollTop = 0));
  await page.getByRole("button", { name: "Jump to latest" }).waitFor();
  await page.waitForTimeout(500);
  expect(await list.evaluate((node) => node.scrollTop)).toBe(0);

  await page.getByRole("button", { name: "Jump to latest" }).click();
  await poll(() =>
    list.evaluate((node) => node.scrollHeight - node.scrollTop - node.clientHeight),
  ).toBeLessThanOrEqual(40);
  expect(await page.getByRole("button", { name: "Jump to latest" }).count()).toBe(0);
  await page.getByRole("button", { name: "Stop" }).click();
});

test("Clear can be undone for a few seconds", async () => {
  await openApp();
  await send("Keep this");
  await poll(() => replies().count()).toBe(1);
  await page.getByRole("button", { name: "Clear" }).click();
  await poll(() => replies().count()).toBe(0);
  await page.getByRole("status").filter({ hasText: "Chat cleared" }).waitFor();
  await page.getByRole("button", { name: "Undo" }).click();
  await poll(() => replies().count()).toBe(1);
  expect(await page.getByText("Keep this").count()).toBe(1);
});

test("every shortcut a menu shows works, and Help lists them", async () => {
  await openApp();
  await send("Before the shortcut");
  await poll(() => replies().count()).toBe(1);
  const tabs = () => page.getByRole("tab").count();
  const before = await tabs();

  await page.keyboard.press("Control+t");
  await poll(tabs).toBe(before + 1);
  await page.keyboard.press("Control+n");
  await poll(() => replies().count()).toBe(0);
  await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
  await page.keyboard.press("Control+l");
  await poll(focusedLabel).toBe("Message");
  await page.keyboard.press("Control+=");
  await poll(() => page.evaluate(() => localStorage.getItem("zenlark_zoom"))).not.toBeNull();

  await page.getByRole("menuitem", { name: "Help" }).click();
  await page.getByRole("menuitem", { name: "Keyboard Shortcuts" }).click();
  const dialog = page.getByRole("dialog", { name: "Keyboard Shortcuts" });
  const text = (await dialog.textContent()) ?? "";
  for (const line of [
    "New ChatCtrl+N",
    "New TabCtrl+T",
    "Focus Message BoxCtrl+L",
    "Zoom InCtrl+=",
  ])
    expect(text).toContain(line);
});

test("popups close on Escape, giving the focus back, and on a click outside", async () => {
  await openApp();
  const popups: [RegExp, () => ReturnType<Page["getByRole"]>][] = [
    [/^Model: /, () => page.getByRole("group", { name: "Model" })],
    [/^Account: /, () => page.getByRole("menu", { name: "Account" })],
  ];
  for (const [opener, popup] of popups) {
    const button = page.getByRole("button", { name: opener });
    await button.click();
    await popup().waitFor();
    await page.keyboard.press("Escape");
    await popup().waitFor({ state: "detached" });
    expect(await focusedLabel()).toBe(await button.getAttribute("aria-label"));

    await button.click();
    await popup().waitFor();
    await page.getByRole("log", { name: "Conversation" }).click();
    await popup().waitFor({ state: "detached" });
  }
  const contextChip = page.locator(".zl-chat-chip").first();
  await contextChip.click();
  await page.locator(".zl-chat-popup").waitFor();
  await page.keyboard.press("Escape");
  await page.locator(".zl-chat-popup").waitFor({ state: "detached" });

  await page.getByRole("menuitem", { name: "File" }).click();
  await page.getByRole("menu", { name: "File" }).waitFor();
  await page.keyboard.press("Escape");
  await page.getByRole("menu", { name: "File" }).waitFor({ state: "detached" });
});

test("in a browser tab there are no window buttons and no Exit", async () => {
  await openApp();
  for (const name of ["Minimize", "Maximize", "Close"])
    expect(await page.getByRole("button", { name, exact: true }).count()).toBe(0);
  await page.getByRole("menuitem", { name: "File" }).click();
  expect(await page.getByRole("menu", { name: "File" }).textContent()).not.toContain("Exit");
});

test("a key the Gateway refuses stays on the sign-in view; a stored one it refuses raises a banner", async () => {
  await page.goto(gateway.url + "/");
  await page.getByRole("button", { name: "Use a different gateway or paste an API key" }).click();
  await page.getByLabel("API key (optional)").fill("zk_not_a_key");
  await page.getByRole("button", { name: "Sign in with API key" }).click();
  await page
    .getByRole("alert")
    .filter({ hasText: "The Gateway did not accept this key." })
    .waitFor();
  expect(await page.getByRole("menubar").count()).toBe(0);

  await openApp("zk_revoked_key");
  await page.getByText("The Gateway no longer accepts your key").waitFor();
  await page.getByRole("button", { name: "Sign in again" }).click();
  await page.getByRole("button", { name: "Continue with Google" }).waitFor();
});

/** Forwards to the Gateway, or drops every connection while down. */
async function startSwitchableProxy(target: string) {
  const to = new URL(target);
  let down = true;
  const server: Server = createServer((req, res) => {
    if (down) return req.socket.destroy();
    const out = forward(
      {
        host: to.hostname,
        port: to.port,
        path: req.url,
        method: req.method,
        headers: { ...req.headers, host: to.host },
      },
      (reply) => {
        res.writeHead(reply.statusCode ?? 502, reply.headers);
        reply.pipe(res);
      },
    );
    req.pipe(out);
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    url: `http://127.0.0.1:${(server.address() as AddressInfo).port}`,
    setDown: (value: boolean) => void (down = value),
    stop: () => new Promise<void>((resolve) => server.close(() => resolve())),
  };
}

test("signing in while the Gateway is down still works; the status bar tells, and clears with Retry", async () => {
  const proxy = await startSwitchableProxy(gateway.url);
  try {
    await page.goto(gateway.url + "/");
    await page.getByRole("button", { name: "Use a different gateway or paste an API key" }).click();
    await page.getByLabel("Gateway URL").fill(proxy.url);
    await page.getByLabel("API key (optional)").fill(gateway.apiKey);
    await page.getByRole("button", { name: "Sign in with API key" }).click();
    await page.getByRole("menubar").waitFor();
    const item = page.getByRole("status").filter({ hasText: "Gateway unreachable" });
    await send("Anyone there?");
    await item.waitFor();

    proxy.setDown(false);
    await item.getByRole("button", { name: "Retry" }).click();
    await item.waitFor({ state: "detached" });
  } finally {
    await proxy.stop();
  }
});
