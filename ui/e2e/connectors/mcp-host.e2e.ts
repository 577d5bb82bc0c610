// The connector flows inside the real host window: the interface's client
// and manager spawn the real npm MCP servers through the host bridge.
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startHostWindow, type HostWindow } from "../harness/host-window";
import { removeTempDir } from "../harness/processes";
import { defineServerChecks, type Run } from "./checks";
import { npxEnv, servers } from "./fixtures";
import { pageBundle } from "./page-bundle";
import { startToolUpstream } from "./upstream";

let host: HostWindow;
const marker = `zl-e2e-${process.pid}-${Date.now()}`;

/** Runs `body` (an async function of `api` and `args`) in the page and hands back its value. */
async function inPage<T>(body: string, args: unknown[] = []): Promise<T> {
  const reply = await host.executeAsync<{ value?: T; error?: string }>(
    `const done = arguments[arguments.length - 1];
     const args = arguments[0];
     const api = window.__connectorsE2E;
     (async () => { ${body} })().then(
       (value) => done({ value: value === undefined ? null : value }),
       (e) => done({ error: String((e && e.message) || e) }));`,
    [args],
  );
  if (reply.error !== undefined) throw new Error(reply.error);
  return reply.value as T;
}

const run: Run = (name, ...args) =>
  inPage(`return api.scenarios[${JSON.stringify(name)}](...args);`, args as unknown[]);

/** Server processes, orphaned or not, whose environment carries this run's marker. */
function markedProcesses(): number[] {
  const found: number[] = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (readFileSync(`/proc/${entry}/environ`, "latin1").includes(marker))
        found.push(Number(entry));
    } catch {
      // Gone already, or not ours to read.
    }
  }
  return found;
}

describe("MCP servers in the host window", () => {
  beforeAll(async () => {
    host = await startHostWindow();
    await host.execute(await pageBundle());
  });

  const { root } = defineServerChecks(() => run);

  it("a chat turn whose model asks for a tool gets the real server's answer", async () => {
    const upstream = await startToolUpstream("everything__echo", { message: "from the model" });
    try {
      const messages = await inPage<{ role: string; content: string; toolResults?: unknown[] }[]>(
        `const store = api.createChatStore(api.memorySettings());
         store.getState().setModel("claude-sonnet-4-6");
         const engine = api.createTurnEngine({
           store,
           fetch: (...a) => window.fetch(...a),
           connection: () => ({ gatewayUrl: args[0], apiKey: "test-key" }),
           tools: () => api.scenarios.manager,
           skills: () => [],
           contextPreview: async () => ({ markdown: "", hasInstitutional: false, hasEntity: false, hasProject: false }),
           recordExecution: () => {},
         });
         await engine.send("Please echo");
         return store.getState().messages;`,
        [upstream.url],
      );
      const offered = (upstream.bodies[0].tools ?? []) as { function: { name: string } }[];
      expect(offered.map((t) => t.function.name)).toContain("everything__echo");
      const toolMessage = upstream.bodies[1].messages.find((m) => m.role === "tool");
      expect(toolMessage?.content).toBe("Echo: from the model");
      expect(messages.find((m) => m.role === "tool")?.content).toBe("Echo: from the model");
      expect(messages.at(-1)?.content).toBe("The tool answered.");
    } finally {
      await upstream.close();
    }
  });

  it("a connection record written with a key leaves no key text in the host's settings", async () => {
    const key = `sk-e2e-${marker}`;
    const read = await inPage<{ apiKey?: string; envVars?: Record<string, string> }>(
      `await api.initLocalSettings();
       const store = api.createConnectionStore();
       await store.writeConnection("e2e", { serverUrl: "node x.js", apiKey: args[0], envVars: { TOKEN: args[0] } });
       await api.flushLocalSettings();
       return store.readConnection("e2e");`,
      [key],
    );
    expect(read).toMatchObject({ apiKey: key, envVars: { TOKEN: key } });
    const files = readdirSync(host.dataDir, { recursive: true, withFileTypes: true }).filter((f) =>
      f.isFile(),
    );
    const contents = files.map((f) => [f.name, readFileSync(join(f.parentPath, f.name), "latin1")]);
    // The record itself did reach the host's store, so these are the right files.
    expect(contents.some(([, bytes]) => bytes.includes("zenlark_conn_e2e"))).toBe(true);
    for (const [name, bytes] of contents) expect(bytes, name).not.toContain(key);
  });

  it("closing the window leaves no server process behind, npx grandchildren included", async () => {
    await run("setup", [
      {
        id: "a",
        name: "A",
        command: servers.everythingNpx,
        env: { ...npxEnv, ZL_E2E_MARKER: marker },
      },
      { id: "b", name: "B", command: servers.everything, env: { ZL_E2E_MARKER: marker } },
    ]);
    await run("start", "a");
    await run("start", "b");
    // npx itself, the server it runs, and the direct server.
    expect(markedProcesses().length).toBeGreaterThanOrEqual(3);

    await host.close();
    await expect.poll(() => markedProcesses(), { timeout: 20_000, interval: 200 }).toEqual([]);
  });

  afterAll(async () => {
    await host?.close().catch(() => undefined);
    removeTempDir(root);
  });
});
