// Settings made just before the application ends are there at the next start,
// however it ends; storage problems are told, not hidden.
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { startGateway, type RunningGateway } from "../harness/gateway";
import { startHostWindow, type HostWindow } from "../harness/host-window";
import { makeTempDir, removeTempDir } from "../harness/processes";
import { clickText, hostProcessId, signIn, waitForInterface } from "./frame-steps";

let gateway: RunningGateway;
const hosts: HostWindow[] = [];
const dataDirs: string[] = [];

beforeAll(async () => {
  gateway = await startGateway();
});
afterEach(async () => {
  while (hosts.length) await hosts.pop()!.close();
  while (dataDirs.length) removeTempDir(dataDirs.pop()!);
});
afterAll(async () => {
  await gateway?.stop();
});

async function openHost(dataDir: string): Promise<HostWindow> {
  const host = await startHostWindow({ dataDir, env: { ZENLARK_GATEWAY_URL: gateway.url } });
  hosts.push(host);
  await waitForInterface(host);
  return host;
}

const rootFontSize = async (host: HostWindow) =>
  parseFloat(await host.execute<string>("return document.documentElement.style.fontSize"));

// Each change is one settings write, sent only when the one before it was
// answered; the way out comes in the same script, so most are still queued.
const CHANGE_THEN = (wayOut: string) => `
  const menuItem = (text) => [...document.querySelectorAll('[role="menuitem"]')]
    .find((e) => e.textContent.trim().startsWith(text));
  menuItem("View").click();
  menuItem("Dark Mode").click();
  for (let i = 0; i < 3; i++)
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "=", ctrlKey: true, cancelable: true }));
  ${wayOut}`;

describe("ending the application", () => {
  it.each([
    ["the window's Close button", `document.querySelector('[aria-label="Close"]').click();`],
    ["the exit command", `window.__ZENLARK_BRIDGE__.invoke("plugin:process|exit", { code: 0 });`],
    ["SIGTERM", ""],
    ["SIGINT", ""],
  ])("keeps the settings changed just before %s", async (wayOut, script) => {
    const dataDir = makeTempDir("settings-exit");
    dataDirs.push(dataDir);
    const first = await openHost(dataDir);
    await signIn(first, gateway);
    const pid = hostProcessId(dataDir);
    expect(pid).toBeDefined();

    await first.execute<void>(CHANGE_THEN(script)).catch(() => undefined);
    if (wayOut.startsWith("SIG")) process.kill(pid!, wayOut as NodeJS.Signals);
    await expect.poll(() => hostProcessId(dataDir), { timeout: 15_000 }).toBeUndefined();
    // Tearing the window down touches no widget that is already gone.
    expect(first.output()).not.toMatch(/GLib-GObject-(CRITICAL|WARNING)/);
    await hosts.pop()!.close();

    const second = await openHost(dataDir);
    expect(await second.execute<string>("return document.documentElement.dataset.theme")).toBe(
      "dark",
    );
    expect(await rootFontSize(second)).toBeCloseTo(20.8, 3);
  });
});

const alertTexts = (host: HostWindow) =>
  host.execute<string[]>(
    "return [...document.querySelectorAll('[role=alert]')].map((e) => e.textContent.trim())",
  );

describe("storage problems", () => {
  it("tells why and where the settings cannot be loaded, and writes nothing elsewhere", async () => {
    const dataDir = makeTempDir("settings-broken");
    dataDirs.push(dataDir);
    // Not a file SQLite can open, whoever runs the test.
    mkdirSync(join(dataDir, "settings.db"));
    const host = await openHost(dataDir);
    await expect
      .poll(() => alertTexts(host))
      .toContainEqual(
        expect.stringMatching(
          new RegExp(`^Could not load your settings: .*${join(dataDir, "settings.db")}.*: .+`),
        ),
      );
    await signIn(host, gateway);
    await clickText(host, "menuitem", "View");
    await clickText(host, "menuitem", "Dark Mode");
    expect(await host.execute<string>("return document.documentElement.dataset.theme")).toBe(
      "dark",
    );
    expect(await host.execute<number>("return window.localStorage.length")).toBe(0);
  });

  it("tells once that secrets live in memory only, and the Settings view says where they are", async () => {
    const dataDir = makeTempDir("secrets-memory");
    dataDirs.push(dataDir);
    const host = await openHost(dataDir);
    const told =
      "Secrets will not be kept after Zenlark closes: the system keyring is not available";
    await expect.poll(() => alertTexts(host)).toEqual([told]);
    await signIn(host, gateway);
    await clickText(host, "menuitem", "File");
    await clickText(host, "menuitem", "Settings");
    await expect
      .poll(() =>
        host.execute<string | null>(
          "return document.querySelector('[data-secrets-location]')?.dataset.secretsLocation ?? null",
        ),
      )
      .toBe("memory");
    expect(await alertTexts(host)).toEqual([told]);
  });
});
