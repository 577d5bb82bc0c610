// A saved link opened as a web tab in the real window: a child web view laid
// exactly over the content area, alive while other tabs are shown, out of the
// way of the document's menus, closed with its tab; the remote page sees none
// of the host and its new windows go to the desktop's browser.
import { createServer, type Server } from "node:http";
import { afterAll, beforeAll, expect, it } from "vitest";
import { recordingDesktopOpener, type DesktopOpener } from "../harness/desktop-opener";
import { startGateway, type RunningGateway } from "../harness/gateway";
import { startHostWindow, type HostWindow, type Rect } from "../harness/host-window";
import { clickAt, typeKeys } from "../harness/x-input";
import { invoke } from "./bridge-calls";
import { clickText, signIn, waitForInterface } from "./frame-steps";

interface PageReport {
  load: string;
  event: "load" | "input";
  value?: string;
  bridge?: string;
  defaults?: string;
  init?: string;
}

// Places (in page pixels) the test clicks with the real pointer.
const FIELD = { x: 20, y: 20, width: 200, height: 30 };
const LINK = { x: 20, y: 80 };
const POPUP = { x: 20, y: 140 };

const wikiPage = `<!doctype html><title>wiki</title>
<style>
  body { margin: 0 }
  #field { position: absolute; left: ${FIELD.x}px; top: ${FIELD.y}px; width: ${FIELD.width}px; height: ${FIELD.height}px; box-sizing: border-box }
  #out { position: absolute; left: ${LINK.x}px; top: ${LINK.y}px; width: 200px; height: 30px; display: block }
  #pop { position: absolute; left: ${POPUP.x}px; top: ${POPUP.y}px; width: 200px; height: 30px }
</style>
<input id="field">
<a id="out" href="https://example.com/from-link" target="_blank">elsewhere</a>
<button id="pop" onclick="window.open('https://example.com/from-script')">pop up</button>
<script>
  const load = Math.random().toString(36).slice(2);
  const report = (what) => fetch("/report", { method: "POST", body: JSON.stringify({ load, ...what }) });
  report({ event: "load", bridge: typeof window.__ZENLARK_BRIDGE__,
    defaults: typeof window.__ZENLARK_DEFAULTS__, init: typeof __zenlarkInit });
  field.addEventListener("input", () => report({ event: "input", value: field.value }));
</script>`;

let gateway: RunningGateway;
let host: HostWindow;
let server: Server;
let origin: string;
let opener: DesktopOpener;
const reports: PageReport[] = [];

beforeAll(async () => {
  server = createServer((request, response) => {
    if (request.url === "/report") {
      let body = "";
      request.on("data", (chunk) => (body += chunk));
      request.on("end", () => {
        reports.push(JSON.parse(body) as PageReport);
        response.end("ok");
      });
      return;
    }
    response.setHeader("Content-Type", "text/html");
    response.end(wikiPage);
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const address = server.address();
  origin = `http://127.0.0.1:${typeof address === "object" && address ? address.port : 0}`;
  opener = recordingDesktopOpener();
  gateway = await startGateway();
  host = await startHostWindow({ env: { ZENLARK_GATEWAY_URL: gateway.url, ...opener.env } });
});

afterAll(async () => {
  await host?.close();
  await gateway?.stop();
  server?.close();
});

const fill = (label: string, value: string) =>
  host.execute<void>(
    `const field = [...document.querySelectorAll(".zl-modal .zl-field")]
       .find((f) => f.querySelector("label")?.textContent === arguments[0]).querySelector("input");
     const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
     set.call(field, arguments[1]);
     field.dispatchEvent(new Event("input", { bubbles: true }));`,
    [label, value],
  );

const childLabels = async () =>
  ((await invoke<{ label: string }[]>(host, "plugin:webview|get_all_webviews")).value ?? [])
    .map((v) => v.label)
    .filter((label) => label !== "main");

/** The content area in window pixels, rounded as the web tab rounds it. */
const contentArea = () =>
  host.execute<Rect>(
    `const r = document.querySelector(".zl-tabhost").getBoundingClientRect();
     return { x: Math.round(r.x), y: Math.round(r.y), width: Math.round(r.width), height: Math.round(r.height) };`,
  );

/** Where the host has the child web view: its position and its widget's real size. */
async function viewRect(label: string): Promise<Rect> {
  const position = await invoke<{ x: number; y: number }>(host, "plugin:webview|webview_position", {
    label,
  });
  const size = await invoke<{ width: number; height: number }>(
    host,
    "plugin:webview|webview_size",
    { label },
  );
  return { ...position.value!, ...size.value! };
}

async function expectOverContentArea(label: string): Promise<Rect> {
  const area = await contentArea();
  await expect.poll(() => viewRect(label), { timeout: 10_000 }).toEqual(area);
  return area;
}

async function expectOutOfWindow(label: string): Promise<void> {
  await expect
    .poll(async () => {
      const { x, y } = await viewRect(label);
      return { x, y };
    })
    .toEqual({ x: -10000, y: -10000 });
}

/** A real click on a point of the page, given in page pixels. */
async function clickInPage(area: Rect, x: number, y: number): Promise<void> {
  const window = await host.windowRect();
  await clickAt(window.x + area.x + x, window.y + area.y + y);
}

const inputs = () => reports.filter((r) => r.event === "input").map((r) => r.value);

it("opens a saved link in a web tab over the content area that keeps its page until the tab closes", async () => {
  await waitForInterface(host);
  await signIn(host, gateway);
  await host.execute<void>(
    `for (const b of document.querySelectorAll('.zl-storage-notice [aria-label="Dismiss"]')) b.click();`,
  );
  await clickText(host, "button", "Pin open");
  await clickText(host, "button", "Add link");
  await fill("Title", "Team wiki");
  await fill("URL", `${origin}/wiki`);
  await clickText(host, "button", "Add Link");
  await clickText(host, "button", "Team wiki");

  await expect.poll(childLabels, { timeout: 10_000 }).toHaveLength(1);
  const [label] = await childLabels();
  expect(label).toMatch(/^wv-[a-z0-9]{6}$/);
  let area = await expectOverContentArea(label);
  await expect.poll(() => reports.filter((r) => r.event === "load").length).toBe(1);
  const [loaded] = reports;
  // Nothing of the host reaches a remote page.
  expect(loaded).toMatchObject({ bridge: "undefined", defaults: "undefined", init: "undefined" });

  await clickInPage(area, FIELD.x + FIELD.width - 5, FIELD.y + FIELD.height / 2);
  await typeKeys("zen");
  await expect.poll(inputs, { timeout: 10_000 }).toContain("zen");

  // Another tab: the page leaves the window and comes back as it was.
  await host.click("#tab-tab-0");
  await expectOutOfWindow(label);
  const webTabId = await host.execute<string>(
    `return [...document.querySelectorAll('[role="tab"]')].find((t) => t.textContent.includes("Team wiki")).id`,
  );
  await host.click(`#${webTabId}`);
  area = await expectOverContentArea(label);
  await clickInPage(area, FIELD.x + FIELD.width - 5, FIELD.y + FIELD.height / 2);
  await typeKeys("2");
  await expect.poll(inputs, { timeout: 10_000 }).toContain("zen2");
  expect(new Set(reports.map((r) => r.load))).toEqual(new Set([loaded.load]));

  // A menu of the document would be drawn below the page: the page steps aside while it is open.
  await host.click('[role="menubar"] .zl-menubar-entry:nth-child(1) > button');
  await expectOutOfWindow(label);
  await host.click('[role="menubar"] .zl-menubar-entry:nth-child(1) > button');
  area = await expectOverContentArea(label);

  // The window's size changes; the page follows the content area.
  await host.setWindowRect({ width: 1100, height: 700 });
  area = await expectOverContentArea(label);

  // New windows of the page go to the desktop's browser, never into the app.
  await clickInPage(area, LINK.x + 10, LINK.y + 10);
  await clickInPage(area, POPUP.x + 10, POPUP.y + 10);
  await expect
    .poll(() => opener.opened(), { timeout: 10_000 })
    .toEqual(["https://example.com/from-link", "https://example.com/from-script"]);
  expect(await childLabels()).toEqual([label]);

  await host.execute<void>(`document.querySelector('[aria-label="Close Team wiki"]').click();`);
  await expect.poll(childLabels).toEqual([]);
});
