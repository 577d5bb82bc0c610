// The real host window under X, driven through WebKitWebDriver.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { ensureDisplay } from "./display";
import { freePort, makeTempDir, removeTempDir, repoRoot, startProcess } from "./processes";

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface HostWindow {
  dataDir: string;
  /** Runs `script` as a function body in the document; its return value comes back. */
  execute<T>(script: string, args?: unknown[]): Promise<T>;
  /** Like execute, but the script ends by calling `arguments[arguments.length - 1](value)`. */
  executeAsync<T>(script: string, args?: unknown[]): Promise<T>;
  /** A real pointer click on the first element matching `selector`, as a user's would be. */
  click(selector: string): Promise<void>;
  screenshot(path: string): Promise<void>;
  windowRect(): Promise<Rect>;
  setWindowRect(rect: Partial<Rect>): Promise<Rect>;
  /** What the driver and the host it started wrote to stdout and stderr so far. */
  output(): string;
  /** Ends the session (and with it the host) and the driver. */
  close(): Promise<void>;
}

export interface HostWindowOptions {
  /** Reuse a settings folder (restart tests); it is then left in place on close. */
  dataDir?: string;
  env?: Record<string, string>;
  args?: string[];
}

export function hostBinary(): string {
  return process.env.ZENLARK_HOST_BIN ?? join(repoRoot, "build/host/zenlark");
}

async function webdriver<T>(
  base: string,
  method: string,
  path: string,
  body?: unknown,
): Promise<T> {
  const response = await fetch(base + path, {
    method,
    headers: body === undefined ? undefined : { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const reply = (await response.json()) as { value: T & { error?: string; message?: string } };
  if (!response.ok) {
    throw new Error(`WebDriver ${method} ${path}: ${reply.value?.error} ${reply.value?.message}`);
  }
  return reply.value;
}

async function waitForDriver(base: string, driverOutput: () => string): Promise<void> {
  const deadline = Date.now() + 20_000;
  while (Date.now() < deadline) {
    try {
      const status = await webdriver<{ ready: boolean }>(base, "GET", "/status");
      if (status.ready) return;
    } catch {
      // Not listening yet.
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`WebKitWebDriver did not start\n${driverOutput()}`);
}

export async function startHostWindow(options: HostWindowOptions = {}): Promise<HostWindow> {
  const display = await ensureDisplay();
  const ownsDataDir = options.dataDir === undefined;
  const dataDir = options.dataDir ?? makeTempDir("host");
  const port = await freePort();
  // The driver starts the host, which inherits this environment.
  const driver = startProcess("WebKitWebDriver", [`--port=${port}`], {
    env: {
      ...process.env,
      DISPLAY: display,
      WEBKIT_DISABLE_COMPOSITING_MODE: "1",
      ZENLARK_DATA_DIR: dataDir,
      ...options.env,
    },
  });
  const base = `http://127.0.0.1:${port}`;
  await waitForDriver(base, driver.output);

  let sessionId: string;
  try {
    const session = await webdriver<{ sessionId: string }>(base, "POST", "/session", {
      capabilities: {
        alwaysMatch: {
          "webkitgtk:browserOptions": {
            binary: hostBinary(),
            args: ["--automation", ...(options.args ?? [])],
          },
        },
      },
    });
    sessionId = session.sessionId;
  } catch (error) {
    await driver.stop();
    if (ownsDataDir) removeTempDir(dataDir);
    throw new Error(`${(error as Error).message}\n${driver.output()}`);
  }
  const session = `/session/${sessionId}`;

  return {
    dataDir,
    execute: (script, args = []) =>
      webdriver(base, "POST", `${session}/execute/sync`, { script, args }),
    executeAsync: (script, args = []) =>
      webdriver(base, "POST", `${session}/execute/async`, { script, args }),
    async click(selector) {
      const found = await webdriver<Record<string, string>>(base, "POST", `${session}/element`, {
        using: "css selector",
        value: selector,
      });
      const id = Object.values(found)[0];
      await webdriver(base, "POST", `${session}/element/${id}/click`, {});
    },
    async screenshot(path) {
      const png = await webdriver<string>(base, "GET", `${session}/screenshot`);
      writeFileSync(path, Buffer.from(png, "base64"));
    },
    windowRect: () => webdriver(base, "GET", `${session}/window/rect`),
    setWindowRect: (rect) => webdriver(base, "POST", `${session}/window/rect`, rect),
    output: driver.output,
    async close() {
      try {
        await webdriver(base, "DELETE", session);
      } catch {
        // The host may already be gone; the driver's process group is ended below.
      }
      await driver.stop();
      if (ownsDataDir) removeTempDir(dataDir);
    },
  };
}
