// The chat in Chromium against the real Gateway, which relays to a scripted
// OpenAI-compatible upstream.
import type { Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, expect, test } from "vitest";
import { openBrowser, type OpenBrowser } from "../harness/browser";
import { startGateway, type RunningGateway } from "../harness/gateway";
import { openSignedIn, sendChat as send } from "../harness/signed-in";
import {
  sse,
  sseEvent,
  startScriptedServer,
  type Reply,
} from "../../src/features/chat/testing/scripted-server";

// Replies arrive over seconds; the default one-second poll is too short.
const poll = <T>(read: () => T | Promise<T>) => expect.poll(read, { timeout: 15_000 });

let upstream: Awaited<ReturnType<typeof startScriptedServer>>;
let script: Reply[] = [];
let gateway: RunningGateway;
let browser: OpenBrowser;

beforeAll(async () => {
  // One upstream for the run; each test sets what it answers next.
  upstream = await startScriptedServer([
    (res, req) => (script.shift() ?? sse(["data: [DONE]\n\n"]))(res, req),
  ]);
  gateway = await startGateway({ ui: true, env: { ZENLARK_UPSTREAM_URL: `${upstream.url}/v1` } });
  browser = await openBrowser();
});

afterAll(async () => {
  await browser?.close();
  await gateway?.stop();
  await upstream?.close();
});

afterEach(() => {
  script = [];
});

const openApp = openSignedIn;

const replies = (page: Page) => page.locator(".zl-chat-bubble-assistant");
const lastReplyText = async (page: Page) =>
  ((await replies(page).last().locator(".zl-md").textContent()) ?? "").trim();

test("a streamed reply grows piece by piece and is stored", async () => {
  const pieces = ["The ", "answer ", "is ", "**forty-two**", "."];
  script.push(sse([...pieces.map(sseEvent), "data: [DONE]\n\n"], 250));
  const { page } = browser;
  await openApp(page, gateway.url, gateway.apiKey);

  // Record every text the reply shows while it grows.
  await page.evaluate(() => {
    const seen: string[] = [];
    (window as unknown as { seen: string[] }).seen = seen;
    new MutationObserver(() => {
      const text = (
        document.querySelector(".zl-chat-bubble-assistant .zl-md")?.textContent ?? ""
      ).trim();
      if (text && seen[seen.length - 1] !== text) seen.push(text);
    }).observe(document.body, { subtree: true, childList: true, characterData: true });
  });
  await send(page, "What is the answer?");

  await poll(() => lastReplyText(page)).toBe("The answer is forty-two.");
  expect(await replies(page).last().locator("strong").textContent()).toBe("forty-two");
  const seen = await page.evaluate(() => (window as unknown as { seen: string[] }).seen);
  expect(seen.length).toBeGreaterThanOrEqual(4);
  expect(seen.every((text, i) => i === 0 || text.startsWith(seen[i - 1]))).toBe(true);

  const request = upstream.requests.at(-1)!;
  expect(request.body).toMatchObject({
    stream: true,
    messages: [{ role: "user", content: "What is the answer?" }],
  });
  // The reply is written once it is finished, when the stream ends.
  const stored = () =>
    page.evaluate(() =>
      (
        JSON.parse(localStorage.getItem("zenlark_current_messages") ?? "[]") as {
          content: string;
        }[]
      ).map((m) => m.content),
    );
  await poll(stored).toEqual(["What is the answer?", "The answer is **forty-two**."]);
});

test("after a reload the conversation is back; New Chat files it under Recent Conversations, and a click loads it", async () => {
  const { page } = browser;
  await page.reload();
  await page.getByRole("textbox", { name: "Message" }).waitFor();
  await poll(() => lastReplyText(page)).toBe("The answer is forty-two.");

  await page.getByRole("button", { name: "New Chat" }).click();
  await poll(() => replies(page).count()).toBe(0);
  const recent = page.getByRole("region", { name: "Recent Conversations" });
  await recent.getByRole("button", { name: /^What is the answer\?/ }).click();
  await poll(() => replies(page).count()).toBe(1);
  expect(await page.getByText("2 msg").count()).toBeGreaterThan(0);
});

test("Stop ends a long stream and keeps its text", async () => {
  script.push(
    sse([...Array.from({ length: 400 }, (_, i) => sseEvent(`w${i} `)), "data: [DONE]\n\n"], 50),
  );
  const { page } = browser;
  await page.getByRole("button", { name: "Clear" }).click();
  await send(page, "Talk for a long time");
  await poll(async () => (await replies(page).last().textContent()) ?? "").toContain("w5 ");
  await page.getByRole("button", { name: "Stop" }).click();

  await poll(() => replies(page).last().locator(".zl-chat-stopped").count()).toBe(1);
  const kept = await lastReplyText(page);
  expect(kept).toMatch(/^w0 w1 w2 w3 w4 w5 /);
  await poll(() => page.getByRole("textbox", { name: "Message" }).isEnabled()).toBe(true);
  await page.waitForTimeout(500);
  expect(await lastReplyText(page)).toBe(kept);
  expect(kept).not.toContain("w399");
});

test('a wrong key shows "Error 401"', async () => {
  const { page } = browser;
  await openApp(page, gateway.url, "zk_wrong_key");
  await page.getByRole("button", { name: "Clear" }).click();
  await send(page, "hello?");
  await poll(() => replies(page).last().textContent()).toContain("Error 401");
});

test("a stopped Gateway shows the connection failure", async () => {
  const own = await startGateway({ ui: true, env: { ZENLARK_UPSTREAM_URL: `${upstream.url}/v1` } });
  const { page } = browser;
  try {
    await openApp(page, own.url, own.apiKey);
    // The panel's code comes from the Gateway that serves the page.
    await page.getByRole("button", { name: "Clear" }).waitFor();
  } finally {
    await own.stop();
  }
  await page.getByRole("button", { name: "Clear" }).click();
  await send(page, "anyone there?");
  await poll(() => replies(page).last().textContent()).toContain(
    "Connection failed. Check gateway URL and API key.",
  );
  await poll(() => page.getByRole("textbox", { name: "Message" }).isEnabled()).toBe(true);
});
