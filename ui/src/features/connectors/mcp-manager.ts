// The one manager of MCP servers, keyed by connector id: local ones run as
// child processes of the host, network ones are reached through the Gateway.
// It offers the tools of ready servers to the model under namespaced names
// and routes the model's calls back to the right server.
import { localSettings, type LocalSettings } from "../../platform/settings/local-settings";
import { isTemporaryId } from "../../records/temporary-id";
import { mcp, type McpApi } from "./api";
import { connectionStore, type ConnectionStore } from "./connection-store";
import { bounded, GatewayMcpClient } from "./gateway-mcp-client";
import { isNetworkKind } from "./kinds";
import {
  bridgeProcessPort,
  INITIALIZE_TIMEOUT_MS,
  McpClient,
  type ProcessPort,
} from "./mcp-client";
import type {
  McpSession,
  McpTool,
  McpToolResult,
  ServerInfo,
  ServerStatus,
  StatusObserver,
} from "./mcp-session";
import { errorText } from "../../platform/error-text";

export const TOOL_SEPARATOR = "__";
const TOOLS_KEY = "zenlark_tools";

export interface ServerState {
  toolId: string;
  name: string;
  status: ServerStatus;
  tools: McpTool[];
  error: string | null;
  serverInfo: ServerInfo | null;
}

export interface OpenAIToolDefinition {
  type: "function";
  function: { name: string; description: string; parameters?: Record<string, unknown> };
}

/**
 * A local server is tried from its command line and environment; a network
 * one from its URL (in `command`) and key, or, once saved, by its `toolId`
 * with what the Gateway keeps.
 */
export interface TestConnectionRequest {
  command: string;
  envVars?: Record<string, string>;
  type?: string;
  apiKey?: string;
  toolId?: string;
}

export type TestConnectionResult =
  | { success: true; tools: McpTool[]; serverInfo: ServerInfo | null }
  | { success: false; tools: McpTool[]; error: string };

interface StoredTool {
  id?: unknown;
  name?: unknown;
  toolType?: unknown;
  connected?: unknown;
}

interface ServerEntry {
  toolId: string;
  name: string;
  client: McpSession;
}

export const NOT_ON_GATEWAY = "The connector is not saved to the Gateway yet";

/** Lower-cases and turns every character outside a-z0-9 into one "_" (runs are not merged). */
export function serverPrefix(displayName: string): string {
  return displayName.toLowerCase().replace(/[^a-z0-9]/g, "_");
}

export class McpManager {
  private readonly servers = new Map<string, ServerEntry>();
  private readonly settings: LocalSettings;
  private readonly connections: ConnectionStore;
  private readonly port: ProcessPort;
  private readonly api: McpApi;

  constructor(
    deps: {
      settings?: LocalSettings;
      connections?: ConnectionStore;
      port?: ProcessPort;
      api?: McpApi;
    } = {},
  ) {
    this.settings = deps.settings ?? localSettings;
    this.connections = deps.connections ?? connectionStore;
    this.port = deps.port ?? bridgeProcessPort;
    this.api = deps.api ?? mcp;
  }

  async startServer(toolId: string): Promise<ServerState> {
    const existing = this.servers.get(toolId);
    if (existing?.client.status === "ready") return this.getState(toolId);
    if (existing) {
      this.servers.delete(toolId);
      await existing.client.close();
    }
    const name = this.displayName(toolId);
    const client = await this.sessionFor(toolId, (status, error) =>
      console.log(`[McpManager] ${name} (${toolId}): ${status}`, error ?? ""),
    );
    this.servers.set(toolId, { toolId, name, client });
    await client.start();
    return this.getState(toolId);
  }

  /** A network connector needs no local record: the Gateway keeps its URL and key. */
  private async sessionFor(toolId: string, observer: StatusObserver): Promise<McpSession> {
    if (isNetworkKind(this.storedTool(toolId)?.toolType))
      return this.networkSession(toolId, observer);
    const record = await this.connections.readConnection(toolId);
    if (isNetworkKind(record?.type)) return this.networkSession(toolId, observer);
    const command = record?.serverUrl || record?.command || "";
    if (!command.trim()) throw new Error(`No connection config found for tool ${toolId}`);
    return new McpClient(command, record?.envVars ?? {}, observer, this.port);
  }

  // A connector's id is its tool record's: temporary until the Gateway
  // acknowledges the create, the Gateway's own from then on.
  private networkSession(toolId: string, observer?: StatusObserver): GatewayMcpClient {
    if (isTemporaryId(toolId)) throw new Error(NOT_ON_GATEWAY);
    return new GatewayMcpClient(toolId, observer, this.api);
  }

  async stopServer(toolId: string): Promise<void> {
    const entry = this.servers.get(toolId);
    if (!entry) return;
    this.servers.delete(toolId);
    await entry.client.close();
  }

  async stopAll(): Promise<void> {
    const entries = [...this.servers.values()];
    await Promise.allSettled(entries.map((entry) => entry.client.close()));
    this.servers.clear();
  }

  /** Starts a throw-away client; never fails and never touches the running servers. */
  async testConnection(request: TestConnectionRequest): Promise<TestConnectionResult> {
    if (isNetworkKind(request.type)) return this.testNetwork(request);
    const client = new McpClient(
      request.command ?? "",
      request.envVars ?? {},
      undefined,
      this.port,
    );
    try {
      await client.start();
      const result = { success: true as const, tools: client.tools, serverInfo: client.serverInfo };
      await client.close();
      return result;
    } catch (error) {
      await client.close().catch(() => undefined);
      return { success: false, tools: [], error: errorText(error) };
    }
  }

  private async testNetwork(request: TestConnectionRequest): Promise<TestConnectionResult> {
    try {
      return { success: true, tools: await this.networkTools(request), serverInfo: null };
    } catch (error) {
      return { success: false, tools: [], error: errorText(error) };
    }
  }

  private async networkTools({ toolId, command, apiKey }: TestConnectionRequest) {
    if (toolId !== undefined) {
      const client = this.networkSession(toolId);
      await client.start();
      return client.tools;
    }
    const probe = this.api.probe({ serverUrl: command.trim(), ...(apiKey ? { apiKey } : {}) });
    return (await bounded(probe, "tools/list", INITIALIZE_TIMEOUT_MS)).tools;
  }

  getAvailableTools(): { toolId: string; name: string; mcpTools: McpTool[] }[] {
    return [...this.servers.values()]
      .filter((entry) => entry.client.status === "ready" && entry.client.tools.length > 0)
      .map((entry) => ({ toolId: entry.toolId, name: entry.name, mcpTools: entry.client.tools }));
  }

  getOpenAIToolDefinitions(): OpenAIToolDefinition[] {
    const definitions: OpenAIToolDefinition[] = [];
    for (const entry of this.servers.values()) {
      if (entry.client.status !== "ready") continue;
      const prefix = serverPrefix(entry.name);
      for (const tool of entry.client.tools) {
        const fn: OpenAIToolDefinition["function"] = {
          name: prefix + TOOL_SEPARATOR + tool.name,
          description: `[${entry.name}] ${tool.description || tool.name}`,
        };
        if (tool.inputSchema !== undefined) fn.parameters = tool.inputSchema;
        definitions.push({ type: "function", function: fn });
      }
    }
    return definitions;
  }

  async callTool(namespacedName: string, args: Record<string, unknown>): Promise<McpToolResult> {
    if (!namespacedName.includes(TOOL_SEPARATOR)) {
      throw new Error(`Invalid namespaced tool name: ${namespacedName}`);
    }
    const prefix = namespacedName.slice(0, namespacedName.indexOf(TOOL_SEPARATOR));
    for (const entry of this.servers.values()) {
      const head = serverPrefix(entry.name) + TOOL_SEPARATOR;
      if (!namespacedName.startsWith(head)) continue;
      const toolName = namespacedName.slice(head.length);
      // A server that exited is started afresh; startServer replaces the client.
      if (entry.client.status !== "ready") await this.startServer(entry.toolId);
      const current = this.servers.get(entry.toolId);
      if (!current) throw new Error(`No MCP server found for tool prefix: ${prefix}`);
      return current.client.callTool(toolName, args);
    }
    for (const tool of this.storedTools()) {
      if (typeof tool.id !== "string" || tool.connected !== true) continue;
      const head = serverPrefix(typeof tool.name === "string" ? tool.name : "") + TOOL_SEPARATOR;
      if (!namespacedName.startsWith(head)) continue;
      await this.startServer(tool.id);
      const entry = this.servers.get(tool.id);
      if (entry?.client.status === "ready") {
        return entry.client.callTool(namespacedName.slice(head.length), args);
      }
    }
    throw new Error(`No MCP server found for tool prefix: ${prefix}`);
  }

  getState(toolId: string): ServerState {
    const entry = this.servers.get(toolId);
    if (!entry) {
      return {
        toolId,
        name: this.displayName(toolId),
        status: "stopped",
        tools: [],
        error: null,
        serverInfo: null,
      };
    }
    const { client } = entry;
    return {
      toolId,
      name: entry.name,
      status: client.status,
      tools: client.tools,
      error: client.error,
      serverInfo: client.serverInfo,
    };
  }

  getServerStatus(toolId: string): ServerStatus {
    return this.servers.get(toolId)?.client.status ?? "stopped";
  }

  private storedTools(): StoredTool[] {
    const value = this.settings.readJson<unknown>(TOOLS_KEY, []);
    return Array.isArray(value)
      ? value.filter((item): item is StoredTool => typeof item === "object" && item !== null)
      : [];
  }

  private storedTool(toolId: string): StoredTool | undefined {
    return this.storedTools().find((tool) => tool.id === toolId);
  }

  private displayName(toolId: string): string {
    const match = this.storedTool(toolId);
    return typeof match?.name === "string" ? match.name : "unknown";
  }
}

/** The interface's one manager; created empty at load. */
export const mcpManager = new McpManager();
