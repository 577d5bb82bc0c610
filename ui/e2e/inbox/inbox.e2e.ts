// The inbox in Chromium against the real Gateway: mail sent with Python's
// smtplib to the intake shows in the list; hostile HTML runs no script and
// loads nothing remote (counted at a local server) until "Show images";
// reading, archiving, search and the domain filter work end to end.
import { createServer } from "node:net";
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, beforeEach, expect, test } from "vitest";
import { openBrowser, type OpenBrowser } from "../harness/browser";
import { startGateway, type RunningGateway } from "../harness/gateway";
import { runToCompletion } from "../harness/processes";
import { startRecordingServer, type RecordingServer } from "../harness/recording-server";
import { openSignedIn } from "../harness/signed-in";

const ADDRESS = "admin-localhost@inbox.localhost";

let gateway: RunningGateway;
let remote: RecordingServer;
let browser: OpenBrowser;
let context: BrowserContext;
let page: Page;
let smtpPort: number;

function freePort(): Promise<number> {
  return new Promise((resolve) => {
    const server = createServer().listen(0, "127.0.0.1", () => {
      const { port } = server.address() as { port: number };
      server.close(() => resolve(port));
    });
  });
}

const SEND = `import smtplib, sys
smtplib.SMTP("127.0.0.1", int(sys.argv[1])).sendmail(sys.argv[2], [sys.argv[3]], sys.argv[4].encode())`;

async function sendMail(from: string, subject: string, contentType: string, body: string) {
  const message = `From: ${from}\r\nTo: ${ADDRESS}\r\nSubject: ${subject}\r\nMIME-Version: 1.0\r\nContent-Type: ${contentType}; charset=utf-8\r\n\r\n${body}\r\n`;
  await runToCompletion("python3", ["-c", SEND, String(smtpPort), from, ADDRESS, message]);
}

beforeAll(async () => {
  smtpPort = await freePort();
  remote = await startRecordingServer((_record, _method, response) => {
    response.writeHead(200, { "Content-Type": "text/plain" });
    response.end("");
  });
  gateway = await startGateway({ ui: true, args: ["--smtp", `127.0.0.1:${smtpPort}`] });
  browser = await openBrowser();
});
afterAll(async () => {
  await browser?.close();
  await gateway?.stop();
  await remote?.stop();
});
beforeEach(async () => {
  context = await browser.browser.newContext({ viewport: { width: 1280, height: 800 } });
  page = await context.newPage();
  await openSignedIn(page, gateway.url, gateway.apiKey);
});
afterEach(async () => {
  await context?.close();
});

async function openInbox(): Promise<void> {
  await page.getByRole("menuitem", { name: "View" }).click();
  await page.getByRole("menuitem", { name: "Inbox" }).click();
  await page.getByText("Your inbox address").waitFor();
}

test("hostile HTML runs no script and loads nothing remote until Show images", async () => {
  const origin = `http://127.0.0.1:${remote.port}`;
  await sendMail(
    "attacker@evil.example",
    "Hostile",
    "text/html",
    `<style>@import url(${origin}/import.css); body { background: url(${origin}/bg.png) }</style>
<link rel="stylesheet" href="${origin}/link.css">
<script>fetch("${origin}/script"); parent.document.title = "pwned";</script>
<img src="${origin}/pixel.gif" onerror="fetch('${origin}/onerror')">
<p onmouseover="fetch('${origin}/handler')">Hello <a href="javascript:fetch('${origin}/js')">click</a></p>
<iframe src="${origin}/frame"></iframe>`,
  );
  await openInbox();
  await expect.poll(() => page.getByText(ADDRESS).count()).toBe(1);
  await page.getByText("Hostile").click();
  const frame = page.frameLocator('iframe[title="Message body"]');
  await frame.getByText("Hello").hover();
  await frame.getByText("click").click();
  await page.waitForTimeout(1500);
  expect(remote.requests.map((r) => r.path)).toEqual([]);
  expect(await page.title()).not.toBe("pwned");
  expect(await frame.locator("script, iframe, link").count()).toBe(0);

  await page.getByRole("button", { name: "Show images" }).click();
  await expect.poll(() => remote.requests.map((r) => r.path)).toContain("/pixel.gif");
  await page.waitForTimeout(1000);
  const loaded = remote.requests.map((r) => r.path);
  for (const never of [
    "/script",
    "/onerror",
    "/handler",
    "/js",
    "/frame",
    "/link.css",
    "/import.css",
  ])
    expect(loaded).not.toContain(never);
});

test("mail arrives, is read, searched, filtered by domain and archived", async () => {
  await sendMail("ann@shop.example", "Order shipped", "text/plain", "Your parcel is on its way.");
  await sendMail("bob@news.example", "Weekly digest", "text/plain", "The news of the week.");
  await openInbox();
  const list = page.getByRole("list", { name: "Messages" });
  await list.getByText("Order shipped").waitFor();
  await expect.poll(() => page.getByText("Unread 2", { exact: false }).count()).toBe(1);

  await list.getByText("Order shipped").click();
  const reader = page.getByRole("region", { name: "Message" });
  await reader.getByText("Your parcel is on its way.").waitFor();
  await reader.getByText("ann@shop.example → " + ADDRESS).waitFor();

  await page.getByLabel("Sender domain").selectOption("news.example");
  await expect.poll(() => list.getByText("Order shipped").count()).toBe(0);
  await page.getByLabel("Sender domain").selectOption("all");

  await page.getByPlaceholder("Search messages...").fill("digest");
  await expect.poll(() => list.getByText("Order shipped").count()).toBe(0);
  await list.getByText("Weekly digest").waitFor();
  await page.getByPlaceholder("Search messages...").fill("");

  await list.getByText("Order shipped").click();
  await reader.getByRole("button", { name: "Archive", exact: true }).click();
  await page.getByText("Select a message to read").waitFor();
  await page.getByRole("button", { name: "View archived" }).click();
  await list.getByText("Order shipped").waitFor();
});
