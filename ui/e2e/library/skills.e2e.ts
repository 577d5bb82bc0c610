// Skills in Chromium against the real Gateway: the Skills view (create, edit
// with versions, search, use in a chat whose system message the scripted
// upstream sees), Markdown import and export, a skill the Gateway refuses,
// and the Vuzuze's two server catalogues.
import { readFileSync } from "node:fs";
import type { Locator, Page } from "playwright-core";
import { afterAll, beforeAll, expect, test } from "vitest";
import { openBrowser, type OpenBrowser } from "../harness/browser";
import { openSignedIn } from "../harness/signed-in";
import { startGateway, type RunningGateway } from "../harness/gateway";
import { startUpstream, type ScriptedUpstream } from "../harness/upstream";

const poll = <T>(read: () => T | Promise<T>) => expect.poll(read, { timeout: 15_000 });

let upstream: ScriptedUpstream;
let gateway: RunningGateway;
let browser: OpenBrowser;
let page: Page;

beforeAll(async () => {
  upstream = await startUpstream();
  gateway = await startGateway({ ui: true, env: { ZENLARK_UPSTREAM_URL: upstream.url } });
  browser = await openBrowser();
  page = browser.page;
  await openSignedIn(page, gateway.url, gateway.apiKey);
});

afterAll(async () => {
  await browser?.close();
  await gateway?.stop();
  await upstream?.stop();
});

async function openFromViewMenu(name: string): Promise<void> {
  await page.getByRole("menuitem", { name: "View" }).click();
  await page.getByRole("menuitem", { name }).click();
}

async function gatewaySkills(): Promise<{ id: string; name: string }[]> {
  const response = await fetch(`${gateway.url}/skills`, {
    headers: { Authorization: `Bearer ${gateway.apiKey}` },
  });
  return ((await response.json()) as { data: { id: string; name: string }[] }).data;
}

const card = (name: string): Locator => page.getByRole("article", { name, exact: true });

async function fillSkill(dialog: Locator, fields: Record<string, string>): Promise<void> {
  for (const [label, value] of Object.entries(fields))
    await dialog.getByLabel(label, { exact: true }).fill(value);
}

test("create, edit with versions, search and use a skill", async () => {
  await openFromViewMenu("Skills");
  const view = page.locator(".zl-skills-view");
  await view.getByText("No skills found. Create one or install from the Vuzuze.").waitFor();

  await view.getByRole("button", { name: "Create Skill" }).click();
  const dialog = page.getByRole("dialog", { name: "Create Skill" });
  expect(await dialog.getByLabel("Category").inputValue()).toBe("General");
  const create = dialog.getByRole("button", { name: "Create" });
  await fillSkill(dialog, { Name: "  Deal Room  ", "System Prompt": "   \n  " });
  expect(await create.isDisabled()).toBe(true);
  await fillSkill(dialog, {
    Description: "Summarises deal rooms",
    Category: "Sales",
    "System Prompt": "  You summarise deal rooms.  ",
  });
  await create.click();
  await dialog.waitFor({ state: "detached" });
  await card("Deal Room").waitFor();
  await poll(async () => (await gatewaySkills()).map((s) => s.name)).toEqual(["Deal Room"]);

  // Each save is a new version; History lists them and Restore brings one back as the next.
  await card("Deal Room").getByRole("button", { name: "Edit" }).click();
  let edit = page.getByRole("dialog", { name: "Edit Skill" });
  await edit.getByText("Version 1").waitFor();
  await fillSkill(edit, { "System Prompt": "A careless edit." });
  await edit.getByRole("button", { name: "Save Changes" }).click();
  await edit.waitFor({ state: "detached" });
  await card("Deal Room").getByRole("button", { name: "Edit" }).click();
  edit = page.getByRole("dialog", { name: "Edit Skill" });
  await edit.getByText("Version 2", { exact: true }).waitFor();
  await edit.getByRole("button", { name: "History" }).click();
  const versions = edit.getByRole("list", { name: "Versions" }).getByRole("listitem");
  await poll(() => versions.allTextContents()).toEqual([
    expect.stringMatching(/^Version 2.*A careless edit\.$/),
    expect.stringMatching(/^Version 1.*You summarise deal rooms\.Restore$/),
  ]);
  await versions.nth(1).getByRole("button", { name: "Restore" }).click();
  expect(await edit.getByLabel("System Prompt").inputValue()).toBe("You summarise deal rooms.");
  await edit.getByRole("button", { name: "Cancel" }).click();
  const [saved] = await gatewaySkills();
  await poll(async () => {
    const response = await fetch(`${gateway.url}/skills/${saved.id}/versions`, {
      headers: { Authorization: `Bearer ${gateway.apiKey}` },
    });
    const { data } = (await response.json()) as {
      data: { version: number; system_prompt: string }[];
    };
    return data.map((v) => `${v.version}: ${v.system_prompt}`);
  }).toEqual([
    "3: You summarise deal rooms.",
    "2: A careless edit.",
    "1: You summarise deal rooms.",
  ]);

  // A second skill; the search matches a category as well as a name, ignoring case.
  await view.getByRole("button", { name: "Create Skill" }).click();
  const second = page.getByRole("dialog", { name: "Create Skill" });
  await fillSkill(second, { Name: "NDA Check", Category: "Legal", "System Prompt": "Check NDAs." });
  await second.getByRole("button", { name: "Create" }).click();
  const search = view.getByRole("searchbox", { name: "Search skills..." });
  for (const [query, shown] of [
    ["sales", ["Deal Room"]],
    ["nda", ["NDA Check"]],
    ["", ["Deal Room", "NDA Check"]],
  ] as const) {
    await search.fill(query);
    await poll(() => view.getByRole("article").locator("h3").allTextContents()).toEqual(shown);
  }

  await card("NDA Check").getByRole("button", { name: "Delete" }).click();
  await poll(async () => (await gatewaySkills()).map((s) => s.name)).toEqual(["Deal Room"]);

  // Use → opens a chat bound to the skill: its first system message is the prompt.
  await card("Deal Room").getByRole("button", { name: "Use →" }).click();
  await page.getByRole("tab", { name: /Chat: Deal Room/ }).waitFor();
  const before = upstream.requests.length;
  const box = page.getByRole("textbox", { name: "Message" });
  await box.fill("Summarise the room");
  await box.press("Enter");
  await poll(() => upstream.requests.length).toBe(before + 1);
  const messages = upstream.requests[before].body.messages as { role: string; content: string }[];
  expect(messages[0]).toEqual({ role: "system", content: "You summarise deal rooms." });
});

test("an exported file imported again is one skill; a blank file is kept with the Gateway's refusal", async () => {
  await openFromViewMenu("Vuzuze");
  const view = page.locator(".zl-vz-view");
  const download = page.waitForEvent("download");
  await view.getByRole("button", { name: "Export All" }).click();
  const file = await download;
  expect(file.suggestedFilename()).toBe("zenlark-skills.md");
  const text = readFileSync((await file.path())!, "utf8");
  expect(text).toBe("# Deal Room\nSummarises deal rooms\n\nYou summarise deal rooms.\n\n---\n");

  const picker = view.getByTestId("skill-file");
  await picker.setInputFiles({
    name: "zenlark-skills.md",
    mimeType: "text/markdown",
    buffer: Buffer.from(text),
  });
  await poll(async () => (await gatewaySkills()).map((s) => s.name)).toEqual([
    "Deal Room",
    "Deal Room",
  ]);

  // An empty file gives a skill with a blank prompt, which the Gateway refuses:
  // it stays listed, marked with the Gateway's message, also after a reload.
  await picker.setInputFiles({
    name: "Empty notes.md",
    mimeType: "text/markdown",
    buffer: Buffer.alloc(0),
  });
  await openFromViewMenu("Skills");
  const mark = card("Empty notes").locator(".zl-sync-mark");
  await mark.waitFor();
  expect(await mark.getAttribute("title")).toMatch(/systemPrompt/);
  await page.reload();
  await page.getByRole("menubar").waitFor();
  await openFromViewMenu("Skills");
  await card("Empty notes").locator(".zl-sync-mark").waitFor();
  expect((await gatewaySkills()).map((s) => s.name)).not.toContain("Empty notes");
});

test("the Vuzuze shows the Gateway's server catalogue, and the built-in one once the Gateway is gone", async () => {
  await openFromViewMenu("Vuzuze");
  let view = page.locator(".zl-vz-view");
  // The Gateway's catalogue: the 14 command-line servers and 3 network ones.
  await view.getByRole("tab", { name: "MCP Servers (17)" }).waitFor();
  await card("Filesystem").getByText("api-template:filesystem").waitFor();
  expect(await view.getByText(/skills installed · .* connectors active/).textContent()).toMatch(
    /^\d+ skills installed · 0 connectors active · Share skills as markdown files with your team$/,
  );
  await view.getByRole("tab", { name: "Skills (10)" }).click();
  await view.getByRole("searchbox", { name: "Search skills..." }).fill("legal");
  await poll(() => view.getByRole("article").locator("h3").allTextContents()).toEqual([
    "Contract Reviewer",
  ]);

  await gateway.stop();
  await openFromViewMenu("Vuzuze");
  view = page.locator(".zl-vz-view");
  await view.getByRole("tab", { name: "MCP Servers (14)" }).waitFor();
  await view
    .getByRole("article", { name: "Filesystem" })
    .getByText("npx -y @modelcontextprotocol/server-filesystem")
    .waitFor();
  expect(await view.getByRole("article", { name: "GitHub" }).textContent()).toContain(
    "1 key required",
  );
});
