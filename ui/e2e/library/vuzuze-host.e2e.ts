// Adding the filesystem server through the Vuzuze in the real host window:
// the tool on the Gateway, its connection record with the secrets filed in
// protected storage, one install recorded, and no second tool after a reload.
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, expect, test } from "vitest";
import { servers } from "../connectors/fixtures";
import { startGateway, type RunningGateway } from "../harness/gateway";
import { startHostWindow, type HostWindow } from "../harness/host-window";
import { makeTempDir, removeTempDir, runToCompletion } from "../harness/processes";
import { invoke } from "../host/bridge-calls";
import { signIn, waitForInterface } from "../host/frame-steps";

let gateway: RunningGateway;
let host: HostWindow;
const root = makeTempDir("vuzuze-host");
const files = join(root, "shared");

beforeAll(async () => {
  mkdirSync(files);
  gateway = await startGateway();
  host = await startHostWindow({ env: { ZENLARK_GATEWAY_URL: gateway.url } });
});

afterAll(async () => {
  await host?.close();
  await gateway?.stop();
  removeTempDir(root);
});

const until = (script: string, args: unknown[] = [], timeout = 15_000) =>
  expect.poll(() => host.execute<unknown>(script, args), { timeout, interval: 100 });

/** Clicks, from a timer, the first enabled button inside `scope` whose text starts with `text`. */
async function click(scope: string, text: string): Promise<void> {
  const find = `const el = [...document.querySelectorAll(arguments[0] + " button")]
    .find((e) => !e.disabled && e.textContent.trim().startsWith(arguments[1]));`;
  await until(`${find} return !!el;`, [scope, text]).toBe(true);
  await host.execute(`${find} setTimeout(() => el.click(), 0);`, [scope, text]);
}

async function gatewayTools(): Promise<string[]> {
  const response = await fetch(`${gateway.url}/tools`, {
    headers: { Authorization: `Bearer ${gateway.apiKey}` },
  });
  return ((await response.json()) as { data: { name: string }[] }).data.map((t) => t.name);
}

async function installs(): Promise<string> {
  const db = join(gateway.dataDir, "gateway.db");
  const sql =
    "SELECT entry_slug || ' ' || name || ' ' || (installed_by IS NOT NULL) FROM marketplace_installs";
  return (await runToCompletion("sqlite3", ["-cmd", ".timeout 5000", db, sql])).trim();
}

async function storedTools(): Promise<{ id: string; name: string }[]> {
  const store = await invoke<Record<string, string>>(host, "plugin:store|load");
  return JSON.parse(store.value?.zenlark_tools ?? "[]") as { id: string; name: string }[];
}

test("the filesystem server added from the Vuzuze is one tool with its connection and one install", async () => {
  await waitForInterface(host);
  await signIn(host, gateway);
  await click(".zl-nav", "Vuzuze");
  const filesystem = '[role="article"][aria-label="Filesystem"]';
  await until(`return document.querySelector('${filesystem} code')?.textContent`).toBe(
    "api-template:filesystem",
  );
  await click(filesystem, "Add");

  const command = servers.filesystem(files);
  await host.execute(
    `const label = [...document.querySelectorAll(".zl-modal label")].find((l) => l.textContent.trim() === "Server Command");
     const field = document.getElementById(label.htmlFor);
     Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, arguments[0]);
     field.dispatchEvent(new Event("input", { bubbles: true }));`,
    [command],
  );
  await click(".zl-modal", "Test Connection");
  await until("return document.querySelector('.zl-conn-result h3')?.textContent", [], 30_000).toBe(
    "Connection successful",
  );
  await click(".zl-modal", "Save Connector");

  await until(`return document.querySelector('${filesystem} .zl-vz-add')?.textContent`).toBe(
    "Added",
  );
  await expect.poll(gatewayTools, { timeout: 15_000 }).toEqual(["Filesystem"]);
  await expect.poll(installs, { timeout: 15_000 }).toBe("filesystem Filesystem 1");

  // Once the Gateway's id has replaced the temporary one, the record sits under it.
  await expect
    .poll(async () => (await storedTools()).map((t) => t.id.startsWith("tmp-")), {
      timeout: 15_000,
    })
    .toEqual([false]);
  const [tool] = await storedTools();
  const name = `zenlark_conn_${tool.id}`;
  await expect
    .poll(
      async () => (await invoke<Record<string, string>>(host, "plugin:store|load")).value?.[name],
    )
    .toBeTruthy();
  const stored = JSON.parse(
    (await invoke<Record<string, string>>(host, "plugin:store|load")).value![name],
  ) as Record<string, unknown>;
  expect(stored).toMatchObject({ name: "Filesystem", type: "mcp_stdio", serverUrl: command });
  expect(stored.mcpTools).toContain("list_directory");
  expect(stored).not.toHaveProperty("apiKey");
  expect(stored).not.toHaveProperty("envVars");
  const secrets = await invoke<string | null>(host, "plugin:secrets|get", { name });
  expect(JSON.parse(secrets.value ?? "null")).toEqual({ apiKey: "", envVars: {} });

  // A reload signs in again and reloads the library: still one tool, one install.
  await host.execute("location.reload()");
  await waitForInterface(host);
  await until("return !!document.querySelector('[role=menubar]')").toBe(true);
  await expect.poll(async () => (await storedTools()).map((t) => t.name)).toEqual(["Filesystem"]);
  expect(await gatewayTools()).toEqual(["Filesystem"]);
  expect(await installs()).toBe("filesystem Filesystem 1");
});
