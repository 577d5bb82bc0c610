// A person adds the filesystem server from the Connectors view, tests it,
// signs in again, and the chat model uses it: the whole product in the real
// host window, with the real Gateway relaying to a scripted upstream.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, expect, test } from "vitest";
import { startGateway, type RunningGateway } from "../harness/gateway";
import { startHostWindow, type HostWindow } from "../harness/host-window";
import { makeTempDir, removeTempDir } from "../harness/processes";
import { startUpstream, type ScriptedUpstream } from "../harness/upstream";
import { servers } from "./fixtures";

let upstream: ScriptedUpstream;
let gateway: RunningGateway;
let host: HostWindow;
const root = makeTempDir("connectors-ui");
const files = join(root, "shared");

beforeAll(async () => {
  mkdirSync(files);
  writeFileSync(join(files, "notes-from-disk.txt"), "hello");
  upstream = await startUpstream();
  gateway = await startGateway({ env: { ZENLARK_UPSTREAM_URL: upstream.url } });
  host = await startHostWindow({ env: { ZENLARK_GATEWAY_URL: gateway.url } });
});

afterAll(async () => {
  await host?.close();
  await gateway?.stop();
  await upstream?.stop();
  removeTempDir(root);
});

const until = (script: string, args: unknown[] = [], timeout = 15_000) =>
  expect.poll(() => host.execute<unknown>(script, args), { timeout, interval: 100 });

/** Clicks the first enabled element matching `selector` whose text starts with `text`. */
async function click(selector: string, text = ""): Promise<void> {
  const find = `const el = [...document.querySelectorAll(arguments[0])]
    .find((e) => !e.disabled && e.textContent.trim().startsWith(arguments[1]));`;
  await until(`${find} return !!el;`, [selector, text]).toBe(true);
  // Clicked from a timer so that the script returns before the handler's work.
  await host.execute(`${find} setTimeout(() => el.click(), 0);`, [selector, text]);
}

/** Types into a React-controlled field found by its label text. */
async function fill(label: string, value: string): Promise<void> {
  await host.execute(
    `const label = [...document.querySelectorAll("label")].find((l) => l.textContent.trim() === arguments[0]);
     const field = document.getElementById(label.htmlFor);
     const proto = field instanceof HTMLSelectElement ? HTMLSelectElement.prototype : HTMLInputElement.prototype;
     Object.getOwnPropertyDescriptor(proto, "value").set.call(field, arguments[1]);
     field.dispatchEvent(new Event(field instanceof HTMLSelectElement ? "change" : "input", { bubbles: true }));`,
    [label, value],
  );
}

async function signIn(): Promise<void> {
  await click("button", "Use a different gateway");
  await host.execute(
    `const input = [...document.querySelectorAll("input")].find((i) => i.type === "password");
     Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, arguments[0]);
     input.dispatchEvent(new Event("input", { bubbles: true }));`,
    [gateway.apiKey],
  );
  await click("button", "Sign in with API key");
  await until("return !!document.querySelector('[role=menubar]')").toBe(true);
}

test("add the filesystem server, test it, sign in again, and the model uses it", async () => {
  await until(
    "return !!document.querySelector('#root > *') && !document.querySelector('[data-testid=splash]')",
  ).toBe(true);
  await signIn();
  await click('[title="Pin sidebar open"]');

  await click(".zl-conn-nav-add", "Add connector");
  await fill("Connector Name", "  Files");
  await fill("Type", "mcp_stdio");
  await fill("MCP Server URL", servers.filesystem(files));
  await click(".zl-modal button", "Connect");
  await click(".zl-conn-nav-name", "Files");

  await click("button", "Test Connection");
  await until("return document.querySelector('.zl-conn-ok')?.textContent ?? ''").toMatch(
    /^Connected — \d+ tools found$/,
  );
  await until(
    "return [...document.querySelectorAll('.zl-conn-chip')].map((c) => c.textContent)",
  ).toContain("list_directory");

  await click('[role="menubar"] [role="menuitem"]', "File");
  await click('[role="menuitem"]', "Sign Out");
  await signIn();
  // The connected connector is started at sign-in from the cached library.
  // Its dot shows the status when the list is drawn, so redraw it each time.
  await until(
    `const section = [...document.querySelectorAll(".zl-nav-item")].find((b) => b.textContent.trim() === "Connectors");
     section.click();
     section.click();
     return document.querySelector(".zl-conn-nav-open .zl-conn-dot")?.dataset.status ?? null;`,
  ).toBe("ready");

  upstream.enqueue(
    { kind: "tool_call", name: "files__list_directory", arguments: { path: files } },
    { kind: "text", pieces: ["The folder holds one note."] },
  );
  await click("button", "MiniMax");
  await click("button", "Claude Sonnet 4.6");
  await host.execute(
    `const box = document.querySelector('[aria-label="Message"]');
     Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set.call(box, arguments[0]);
     box.dispatchEvent(new Event("input", { bubbles: true }));
     box.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));`,
    ["What is in the shared folder?"],
  );

  await until(
    "return document.querySelector('.zl-chat-toolresult')?.textContent ?? ''",
    [],
    30_000,
  ).toContain("notes-from-disk.txt");
  await until("return document.querySelector('.zl-chat-toolcard')?.textContent ?? ''").toContain(
    "files__list_directory",
  );
  const offered = (upstream.requests[0].body.tools as { function: { name: string } }[]).map(
    (t) => t.function.name,
  );
  expect(offered).toContain("files__read_text_file");
});
