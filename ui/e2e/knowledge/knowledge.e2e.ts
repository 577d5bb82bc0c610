// Knowledge in Chromium against the real Gateway: an entity type, an entity
// with fields, context and a project bound to the chat (the scripted upstream
// receives the context preview as the system message); memory entries
// created, filtered and edited; a role picked in the Dado Daved and its four
// skills installed.
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, beforeEach, expect, test } from "vitest";
import { openBrowser, type OpenBrowser } from "../harness/browser";
import { startGateway, type RunningGateway } from "../harness/gateway";
import { openSignedIn, sendChat } from "../harness/signed-in";
import {
  sse,
  sseEvent,
  startScriptedServer,
} from "../../src/features/chat/testing/scripted-server";

const poll = <T>(read: () => T | Promise<T>) => expect.poll(read, { timeout: 15_000 });

let upstream: Awaited<ReturnType<typeof startScriptedServer>>;
let gateway: RunningGateway;
let browser: OpenBrowser;
let context: BrowserContext;
let page: Page;

beforeAll(async () => {
  upstream = await startScriptedServer([sse([sseEvent("Noted."), "data: [DONE]\n\n"])]);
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
  page.on("dialog", (dialog) => void dialog.accept());
});
afterEach(async () => {
  await context?.close();
});

async function openApp(apiKey: string): Promise<void> {
  await openSignedIn(page, gateway.url, apiKey);
  await page.getByRole("button", { name: "Pin open" }).click();
}

async function gatewayGet(apiKey: string, path: string): Promise<unknown> {
  const reply = await fetch(gateway.url + path, { headers: { Authorization: `Bearer ${apiKey}` } });
  return ((await reply.json()) as { data: unknown }).data;
}

test("an entity with fields, context and a project, bound to the chat, sends its preview as the system message", async () => {
  await openApp(await gateway.createKey({ tenant: "entities" }));
  await page.getByRole("button", { name: "See all entities →" }).click();
  await page.getByRole("heading", { name: "Entities" }).waitFor();

  await page.getByRole("button", { name: "+ New type" }).click();
  const typeForm = page.getByRole("form", { name: "New entity type" });
  await typeForm.getByLabel("Type slug").fill("client");
  await typeForm.getByLabel("Singular label").fill("Client");
  await typeForm.getByLabel("Plural label").fill("Clients");
  await typeForm.getByLabel("Field key").fill("industry");
  await typeForm.getByLabel("Field label").fill("Industry");
  await typeForm.getByRole("button", { name: "Create type" }).click();

  await page.getByRole("button", { name: "+ New Client" }).click();
  await page.getByLabel("Entity name").fill("Acme");
  await page
    .getByRole("form", { name: "New entity" })
    .getByRole("button", { name: "Create" })
    .click();
  await page.getByRole("cell", { name: "Acme" }).click();

  await page.getByRole("heading", { name: "Acme" }).waitFor();
  await page.getByLabel("industry").fill("Retail");
  await page.getByRole("button", { name: "Save", exact: true }).click();
  await page.getByText("Saved").waitFor();

  const sections = page.getByRole("navigation", { name: "Entity sections" });
  await sections.getByRole("button", { name: "Context" }).click();
  await page.getByLabel("Overview").fill("Big retailer, prefers short mails.");
  await page.getByRole("button", { name: "Save context" }).click();
  await page.getByText("Saved").waitFor();

  await sections.getByRole("button", { name: "Projects" }).click();
  await page.getByRole("button", { name: "+ New Project" }).click();
  await page.getByLabel("Project name").fill("Spring launch");
  await page
    .getByRole("form", { name: "New project" })
    .getByRole("button", { name: "Create" })
    .click();
  await page.getByText("Spring launch").waitFor();

  // The chat panel reads the entity list once, when it is made.
  await page.reload();
  await page.getByRole("menubar").waitFor();
  await page.getByRole("button", { name: "No context" }).click();
  const picker = page.getByRole("group", { name: "Chat context" });
  await picker.getByRole("button", { name: /Acme/ }).click();
  await picker.getByRole("button", { name: /Spring launch/ }).click();
  await page.getByRole("button", { name: "Acme › Spring launch" }).waitFor();

  await sendChat(page, "What do we know?");
  await poll(() => upstream.requests.length).toBe(1);
  const messages = upstream.requests[0].body.messages as { role: string; content: string }[];
  expect(messages[0].role).toBe("system");
  expect(messages[0].content).toBe(
    "# Entity: Acme (Client)\n\n## Fields\n\n- Industry: Retail\n\n## Overview\n\n" +
      "Big retailer, prefers short mails.\n\n# Project: Spring launch\n\nStatus: active\n",
  );
  expect(messages.at(-1)).toEqual({ role: "user", content: "What do we know?" });
});

test("memory entries are created, filtered by text and tag, and edited", async () => {
  await openApp(await gateway.createKey({ tenant: "memory" }));
  await page.getByRole("button", { name: "Memory", exact: true }).click();
  await page.getByRole("heading", { name: "Memory" }).waitFor();
  for (const [title, summary] of [
    ["Renewal risk", "The champion left Acme."],
    ["Holiday rota", "Who covers support in December."],
  ]) {
    await page.getByRole("button", { name: "+ New Entry" }).click();
    await page.getByLabel("Title", { exact: true }).fill(title);
    await page.getByLabel("Summary", { exact: true }).fill(summary);
    await page.getByRole("button", { name: "Create", exact: true }).click();
    await page.getByRole("button", { name: new RegExp(title) }).waitFor();
  }
  const rows = page.getByRole("list", { name: "Memory entries" }).getByRole("button");

  await page.getByPlaceholder("Search title + summary…").fill("champion");
  await poll(() => rows.allTextContents()).toEqual([expect.stringContaining("Renewal risk")]);
  await rows.first().click();
  await page.getByLabel("Tags").fill("risk, accounts");
  await page.getByRole("button", { name: "Save", exact: true }).click();
  await page.getByText("Saved").waitFor();

  await page.getByPlaceholder("Search title + summary…").fill("");
  await page.getByLabel("Tag", { exact: true }).fill("RISK");
  await poll(() => rows.allTextContents()).toEqual([expect.stringMatching(/Renewal risk.*risk/)]);
});

test("a role picked in the Dado Daved installs its four skills", async () => {
  const key = await gateway.createKey({ tenant: "guide" });
  await openApp(key);
  await page.getByRole("button", { name: "Dado Daved", exact: true }).click();
  await page.getByRole("heading", { name: "Dado Daved" }).waitFor();
  await page.getByLabel("Your role").selectOption("data");
  await page.getByText("Based on your analytics work").waitFor();
  await page.getByRole("button", { name: "Install All (4)" }).click();
  const section = page.getByRole("region", { name: "Recommendations" });
  await poll(() => section.getByText("Installed").count()).toBe(4);
  await poll(async () =>
    ((await gatewayGet(key, "/skills")) as { name: string }[]).map((s) => s.name).sort(),
  ).toEqual(["Data Analysis", "Meeting Notes", "SQL Query Builder", "Summarize Document"]);
});
