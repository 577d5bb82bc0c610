// The frame inside the real host window, driven through WebDriver.
import { readdirSync, readFileSync } from "node:fs";
import { afterAll, afterEach, beforeAll, expect, test } from "vitest";
import { servers } from "../connectors/fixtures";
import { startGateway, type RunningGateway } from "../harness/gateway";
import { startHostWindow, type HostWindow } from "../harness/host-window";
import { makeTempDir, removeTempDir } from "../harness/processes";
import { clickText, signIn as signInWith, waitForInterface } from "../host/frame-steps";

let gateway: RunningGateway;
const hosts: HostWindow[] = [];

beforeAll(async () => {
  gateway = await startGateway();
});
afterEach(async () => {
  while (hosts.length) await hosts.pop()!.close();
});
afterAll(async () => {
  await gateway?.stop();
});

async function openHost(dataDir?: string): Promise<HostWindow> {
  const host = await startHostWindow({ dataDir, env: { ZENLARK_GATEWAY_URL: gateway.url } });
  hosts.push(host);
  await waitForInterface(host);
  return host;
}

const click = (host: HostWindow, selector: string) =>
  host.execute<void>("document.querySelector(arguments[0]).click()", [selector]);

const rootFontSize = async (host: HostWindow) =>
  parseFloat(await host.execute<string>("return document.documentElement.style.fontSize"));

const signIn = (host: HostWindow) => signInWith(host, gateway);

// Records every bridge request the document sends and the host's answer.
// The bridge object is frozen, but it sends each request with the page's
// fetch, which can be watched.
const RECORD_BRIDGE = `
  const send = window.fetch.bind(window);
  window.__calls = [];
  window.fetch = async (url, init) => {
    const target = String(url);
    if (!target.startsWith("zenlark://ipc/")) return send(url, init);
    const entry = { command: decodeURIComponent(target.slice(14)), args: JSON.parse(init.body) };
    window.__calls.push(entry);
    const response = await send(url, init);
    entry.status = response.status;
    return response;
  };`;

interface BridgeCall {
  command: string;
  args: Record<string, unknown>;
  status?: number;
}

// Only the window's own requests: the update check may run meanwhile.
const windowCalls = (host: HostWindow) =>
  host.execute<BridgeCall[]>(
    "return window.__calls.filter((c) => c.command.startsWith('plugin:window|'))",
  );

test.each([
  ["the frame", signIn],
  ["the sign-in view", async () => undefined],
])(
  "in %s the drag region and window buttons act through the bridge; Close ends the application",
  async (_, arrive: (host: HostWindow) => Promise<void>) => {
    const host = await openHost();
    await arrive(host);
    await host.execute<void>(RECORD_BRIDGE);

    await host.execute<void>(
      `document.querySelector("[data-drag-region]")
       .dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: 0 }));`,
    );
    // A synthetic press holds no real pointer button, so the host may refuse to
    // start a move; what matters here is that the request goes out.
    await expect
      .poll(async () => (await windowCalls(host)).map(({ command, args }) => ({ command, args })))
      .toEqual([{ command: "plugin:window|start_dragging", args: { label: "main" } }]);
    await host.execute<void>("window.__calls.length = 0");

    await click(host, '[aria-label="Maximize"]');
    await click(host, '[aria-label="Minimize"]');
    await expect
      .poll(() => windowCalls(host))
      .toEqual([
        { command: "plugin:window|toggle_maximize", args: { label: "main" }, status: 200 },
        { command: "plugin:window|minimize", args: { label: "main" }, status: 200 },
      ]);

    // The window may already be gone when the driver wants to answer.
    await click(host, '[aria-label="Close"]').catch(() => undefined);
    await expect
      .poll(
        async () => {
          try {
            await host.execute("return 1");
            return "alive";
          } catch {
            return "gone";
          }
        },
        { timeout: 10_000 },
      )
      .toBe("gone");
  },
);

test("settings survive a restart of the host", async () => {
  const dataDir = makeTempDir("frame-restart");
  try {
    const first = await openHost(dataDir);
    await signIn(first);
    await clickText(first, "menuitem", "View");
    await clickText(first, "menuitem", "Dark Mode");
    await first.execute<void>(
      `for (let i = 0; i < 3; i++)
         window.dispatchEvent(new KeyboardEvent("keydown", { key: "=", ctrlKey: true, cancelable: true }));`,
    );
    await clickText(first, "button", "Pin open");
    expect(await rootFontSize(first)).toBeCloseTo(20.8, 3);
    // Writes go to the host one after another; give the last one time to land.
    await new Promise((resolve) => setTimeout(resolve, 1000));
    await hosts.pop()!.close();

    const second = await openHost(dataDir);
    expect(await second.execute<string>("return document.documentElement.dataset.theme")).toBe(
      "dark",
    );
    expect(await rootFontSize(second)).toBeCloseTo(20.8, 3);
    // Without a secret service the key lives only as long as the host did.
    if (!(await second.execute<boolean>("return !!document.querySelector('[role=menubar]')"))) {
      await signIn(second);
    }
    expect(
      await second.execute<string>("return document.querySelector('nav').className"),
    ).toContain("zl-nav-open");
    expect(
      await second.execute<string>(
        "return document.querySelector('[title=\"Reset zoom\"]').textContent",
      ),
    ).toBe("130%");
  } finally {
    removeTempDir(dataDir);
  }
});

/** The live processes whose environment carries `marker`. */
function processesMarked(marker: string): string[] {
  return readdirSync("/proc").filter((pid) => {
    try {
      return /^\d+$/.test(pid) && readFileSync(`/proc/${pid}/environ`, "latin1").includes(marker);
    } catch {
      return false; // gone, or not ours to read
    }
  });
}

test("a reload of the document ends the running MCP servers; signing out leaves them running", async () => {
  const marker = `ZL_UNLOAD_MARK=${process.pid}-${Date.now()}`;
  const [markName, markValue] = marker.split("=");
  const host = await openHost();
  // A connected connector in the settings the next load reads, its marker
  // among the environment values kept in protected storage.
  await host.executeAsync<void>(
    `const [tools, connection, secrets, done] = arguments;
     const invoke = window.__ZENLARK_BRIDGE__.invoke;
     Promise.all([
       invoke("plugin:store|set", { key: "zenlark_tools", value: tools }),
       invoke("plugin:store|set", { key: "zenlark_conn_t-unload", value: connection }),
       invoke("plugin:secrets|set", { name: "zenlark_conn_t-unload", value: secrets }),
     ]).then(() => done());`,
    [
      JSON.stringify([
        {
          id: "t-unload",
          name: "Everything",
          toolType: "mcp_stdio",
          color: "#6B7280",
          letter: "E",
          connected: true,
          createdAt: "2026-01-01T00:00:00.000Z",
        },
      ]),
      JSON.stringify({ name: "Everything", type: "mcp_stdio", serverUrl: servers.everything }),
      JSON.stringify({ envVars: { [markName]: markValue } }),
    ],
  );
  // The old document stays rendered until the reload replaces it, so wait for
  // a new one before looking at what it shows.
  const reload = async () => {
    await host.execute<void>("window.__replaced = true; setTimeout(() => location.reload(), 0)");
    await expect
      .poll(() => host.execute<boolean>("return window.__replaced === undefined"), {
        timeout: 10_000,
      })
      .toBe(true);
    await waitForInterface(host);
  };
  await reload();

  await signIn(host);
  await expect.poll(() => processesMarked(marker).length, { timeout: 20_000 }).toBeGreaterThan(0);
  const running = processesMarked(marker);

  await clickText(host, "menuitem", "File");
  await clickText(host, "menuitem", "Sign Out");
  await expect
    .poll(() => host.execute<boolean>("return !document.querySelector('[role=menubar]')"))
    .toBe(true);
  await new Promise((resolve) => setTimeout(resolve, 1000));
  expect(processesMarked(marker)).toEqual(running);

  await reload();
  await expect.poll(() => processesMarked(marker), { timeout: 10_000 }).toEqual([]);
});
