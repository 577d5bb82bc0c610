// The real host window under X, driven through WebKitWebDriver.
import { readdirSync, readFileSync } from "node:fs";
import { createServer } from "node:http";
import { dirname, join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startHostWindow, type HostWindow } from "../harness/host-window";
import { ensureDisplay } from "../harness/display";
import { hostBinary } from "../harness/host-window";
import { makeTempDir, startProcess } from "../harness/processes";
import { invoke as invokeIn } from "./bridge-calls";

let host: HostWindow;

beforeAll(async () => {
  host = await startHostWindow();
});

afterAll(async () => {
  await host?.close();
});

const invoke = (command: string, args: Record<string, unknown> = {}) =>
  invokeIn(host, command, args);

describe("host window", () => {
  it("shows the embedded document with the bridge and defaults injected", async () => {
    const page = await host.execute<{
      url: string;
      title: string;
      bridge: boolean;
      gateway: string;
      label: string;
    }>(
      `return { url: location.href, title: document.title,
                bridge: typeof window.__ZENLARK_BRIDGE__?.invoke === "function",
                gateway: window.__ZENLARK_DEFAULTS__?.gatewayUrl,
                label: window.__ZENLARK_BRIDGE__?.label };`,
    );
    expect(page).toEqual({
      url: "zenlark://app/index.html",
      title: "Zenlark",
      bridge: true,
      gateway: "http://127.0.0.1:8787",
      label: "main",
    });
  });

  it("answers allowed window commands and refuses the rest", async () => {
    expect(await invoke("plugin:window|title", { label: "main" })).toEqual({
      ok: true,
      value: "Zenlark",
    });
    expect(await invoke("plugin:window|is_decorated", { label: "main" })).toEqual({
      ok: true,
      value: false,
    });
    const show = await invoke("plugin:window|show", { label: "main" });
    expect(show.ok).toBe(false);
    expect(show.error).toMatch(/not allowed/);
    const zoom = await invoke("plugin:webview|set_webview_zoom", { label: "main", value: 2 });
    expect(zoom.ok).toBe(false);
    const tray = await invoke("plugin:tray|new", {});
    expect(tray.error).toMatch(/not available on this platform/);
  });

  it("hands channel messages to the handler strictly in index order and then releases it", async () => {
    const seen = await host.execute<unknown[]>(
      `const bridge = window.__ZENLARK_BRIDGE__;
       const seen = [];
       const channel = new bridge.Channel((message) => seen.push(message));
       const id = JSON.parse(JSON.stringify(channel)).split(":")[1];
       bridge.__deliver(Number(id), { index: 2, message: "c" });
       bridge.__deliver(Number(id), { index: 3, end: true });
       bridge.__deliver(Number(id), { index: 0, message: "a" });
       seen.push("|");
       bridge.__deliver(Number(id), { index: 1, message: "b" });
       bridge.__deliver(Number(id), { index: 1, message: "again" });
       bridge.__deliver(Number(id), { index: 4, message: "after the end" });
       return seen;`,
    );
    expect(seen).toEqual(["a", "|", "b", "c"]);
  });

  it("opens centred at 1280 x 800 and cannot be made smaller than 900 x 600", async () => {
    const rect = await host.windowRect();
    expect(rect.width).toBe(1280);
    expect(rect.height).toBe(800);
    expect(rect.x).toBe((1920 - 1280) / 2);
    expect(rect.y).toBe((1080 - 800) / 2);
    const shrunk = await host.setWindowRect({ width: 400, height: 300 });
    expect(shrunk.width).toBe(900);
    expect(shrunk.height).toBe(600);
    await invoke("plugin:window|set_size", {
      label: "main",
      value: { Logical: { width: 500, height: 500 } },
    });
    await new Promise((resolve) => setTimeout(resolve, 300));
    const size = await invoke("plugin:window|inner_size", { label: "main" });
    expect(size.value).toEqual({ width: 900, height: 600 });
  });
});

describe("dragging the window", () => {
  it("refuses to start a move without a held pointer press on the document", async () => {
    const withoutPress = await invoke("plugin:window|start_dragging", { label: "main" });
    expect(withoutPress.ok).toBe(false);
    expect(withoutPress.error).toMatch(/no pointer press/);
  });
});

// The build type of the executable under test, from the CMake cache beside it.
function isDebugBuild(): boolean {
  try {
    const cache = readFileSync(join(dirname(hostBinary()), "../CMakeCache.txt"), "utf8");
    return /^CMAKE_BUILD_TYPE:STRING=Debug$/m.test(cache);
  } catch {
    return false;
  }
}

describe("development server", () => {
  it("is used only by a debug build; a release build shows the embedded document", async () => {
    let requests = 0;
    const server = createServer((_request, response) => {
      requests += 1;
      response.setHeader("Content-Type", "text/html");
      response.end("<!doctype html><title>dev</title><p>dev server</p>");
    });
    await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
    const address = server.address();
    const devUrl = `http://127.0.0.1:${typeof address === "object" && address ? address.port : 0}/`;
    const dev = await startHostWindow({ env: { ZENLARK_DEV_URL: devUrl } });
    try {
      const debug = isDebugBuild();
      expect(await dev.execute<string>("return location.href;")).toBe(
        debug ? devUrl : "zenlark://app/index.html",
      );
      expect(requests > 0).toBe(debug);
      expect(await invokeIn(dev, "plugin:window|title", { label: "main" })).toEqual({
        ok: true,
        value: "Zenlark",
      });
      const devtools = await invokeIn(dev, "plugin:webview|internal_toggle_devtools", {
        label: "main",
      });
      expect(devtools.ok).toBe(debug);
    } finally {
      await dev.close();
      server.close();
    }
  });
});

describe("ending the host", () => {
  it("ends the application when the document closes its window", async () => {
    const closing = await startHostWindow();
    try {
      const hostProcesses = () =>
        readdirSync("/proc")
          .filter((entry) => /^\d+$/.test(entry))
          .filter((pid) => {
            try {
              const environment = readFileSync(`/proc/${pid}/environ`, "utf8").split("\0");
              const name = readFileSync(`/proc/${pid}/comm`, "utf8").trim();
              return (
                environment.includes(`ZENLARK_DATA_DIR=${closing.dataDir}`) && name === "zenlark"
              );
            } catch {
              return false;
            }
          });
      expect(hostProcesses()).toHaveLength(1);
      // Neither the answer nor the WebDriver reply may come: the application ends at once.
      await closing
        .execute(`window.__ZENLARK_BRIDGE__.invoke("plugin:window|close", { label: "main" });`)
        .catch(() => undefined);
      const deadline = Date.now() + 10_000;
      while (hostProcesses().length > 0 && Date.now() < deadline) {
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
      expect(hostProcesses()).toEqual([]);
    } finally {
      await closing.close();
    }
  });

  it("leaves no web process or session bus behind, even on a bare X server", async () => {
    const display = await ensureDisplay();
    const dataDir = makeTempDir("host-alone");
    const env: NodeJS.ProcessEnv = { ...process.env, DISPLAY: display, ZENLARK_DATA_DIR: dataDir };
    env.WEBKIT_DISABLE_COMPOSITING_MODE = "1";
    delete env.DBUS_SESSION_BUS_ADDRESS;
    const alone = startProcess(hostBinary(), [], { env });
    const withOurData = () =>
      readdirSync("/proc")
        .filter((entry) => /^\d+$/.test(entry))
        .filter((pid) => {
          try {
            return readFileSync(`/proc/${pid}/environ`, "utf8")
              .split("\0")
              .includes(`ZENLARK_DATA_DIR=${dataDir}`);
          } catch {
            return false;
          }
        })
        .map((pid) => `${pid} ${readFileSync(`/proc/${pid}/comm`, "utf8").trim()}`);
    const deadline = Date.now() + 20_000;
    while (!withOurData().some((p) => p.includes("WebKitWebProc")) && Date.now() < deadline) {
      await new Promise((resolve) => setTimeout(resolve, 200));
    }
    await new Promise((resolve) => setTimeout(resolve, 2000)); // let the page settle
    process.kill(alone.child.pid!, "SIGTERM");
    await alone.exited();
    const settle = Date.now() + 10_000;
    while (withOurData().length > 0 && Date.now() < settle) {
      await new Promise((resolve) => setTimeout(resolve, 200));
    }
    expect(withOurData()).toEqual([]);
  });
});
