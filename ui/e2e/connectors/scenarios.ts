// Connector flows written once and run both inside the host window (on the
// real bridge) and in Node (on plain child processes). Each returns plain
// JSON for the test to judge.
import { toolResultText } from "../../src/features/chat/turn-engine";
import { McpManager } from "../../src/features/connectors/mcp-manager";
import type { ProcessPort } from "../../src/features/connectors/mcp-client";
import type {
  ConnectionRecord,
  ConnectionStore,
} from "../../src/features/connectors/connection-store";
import type { LocalSettings } from "../../src/platform/settings/local-settings";
import { fnv1a } from "./fnv";

export interface Connector {
  id: string;
  name: string;
  command: string;
  env?: Record<string, string>;
}

export function memorySettings(): LocalSettings {
  const values = new Map<string, string>();
  return {
    getItem: (k) => values.get(k) ?? null,
    setItem: (k, v) => void values.set(k, v),
    removeItem: (k) => void values.delete(k),
    readJson<T>(k: string, fallback: T): T {
      try {
        return values.has(k) ? (JSON.parse(values.get(k)!) as T) : fallback;
      } catch {
        return fallback;
      }
    },
    writeJson: (k, v) => void values.set(k, JSON.stringify(v)),
  };
}

function memoryConnections(records: Map<string, ConnectionRecord>): ConnectionStore {
  return {
    readConnection: async (id) => records.get(id) ?? null,
    writeConnection: async (id, record) => void records.set(id, record),
    moveConnection: async () => undefined,
    deleteConnection: async (id) => void records.delete(id),
  };
}

/** Wraps a port to remember every pid it spawned. */
function recording(port: ProcessPort): ProcessPort & { pids: number[] } {
  const pids: number[] = [];
  return {
    pids,
    async spawn(program, args, options, onEvent) {
      const pid = await port.spawn(program, args, options, onEvent);
      pids.push(pid);
      return pid;
    },
    stdinWrite: (pid, buffer) => port.stdinWrite(pid, buffer),
    kill: (pid) => port.kill(pid),
  };
}

export function createScenarios(basePort: ProcessPort) {
  const port = recording(basePort);
  const settings = memorySettings();
  const records = new Map<string, ConnectionRecord>();
  const manager = new McpManager({ settings, connections: memoryConnections(records), port });

  const summarise = (result: { content?: unknown; isError?: boolean }) => ({
    text: toolResultText(result),
    isError: result.isError === true,
  });

  return {
    manager,
    /** Registers connectors as connected Tool records with their connection records. */
    async setup(connectors: Connector[]) {
      settings.writeJson(
        "zenlark_tools",
        connectors.map((c) => ({ id: c.id, name: c.name, connected: true })),
      );
      for (const c of connectors) records.set(c.id, { serverUrl: c.command, envVars: c.env ?? {} });
      return connectors.length;
    },
    async start(id: string) {
      const state = await manager.startServer(id);
      return {
        status: state.status,
        serverName: state.serverInfo?.name ?? null,
        tools: state.tools.map((t) => t.name),
        definitions: manager.getOpenAIToolDefinitions().map((d) => d.function.name),
      };
    },
    async call(name: string, args: Record<string, unknown>) {
      return summarise(await manager.callTool(name, args));
    },
    /** Reads a file and returns only its length and hash, so megabytes need not cross WebDriver. */
    async readDigest(name: string, args: Record<string, unknown>) {
      const started = performance.now();
      const { text, isError } = summarise(await manager.callTool(name, args));
      return { length: text.length, hash: fnv1a(text), isError, ms: performance.now() - started };
    },
    async test(command: string, env: Record<string, string> = {}) {
      const result = await manager.testConnection({ command, envVars: env, type: "mcp_stdio" });
      return result.success
        ? { success: true, tools: result.tools.length, serverName: result.serverInfo?.name ?? null }
        : { success: false, error: result.error };
    },
    status: (id: string) => manager.getServerStatus(id),
    pids: () => [...port.pids],
    /** Round trips of one call, in milliseconds. */
    async timeCalls(name: string, args: Record<string, unknown>, count: number) {
      const times: number[] = [];
      for (let i = 0; i < count; i++) {
        const started = performance.now();
        await manager.callTool(name, args);
        times.push(performance.now() - started);
      }
      return times;
    },
    stopAll: () => manager.stopAll(),
  };
}

export type Scenarios = ReturnType<typeof createScenarios>;
