import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setGatewayConnection } from "../../platform/gateway/client";
import { localSettings } from "../../platform/settings/local-settings";
import { startRoutedGateway, type Route } from "../../platform/testing/routed-gateway";
import { createConnectionStore, type ConnectionRecord } from "./connection-store";
import { McpManager, NOT_ON_GATEWAY, serverPrefix } from "./mcp-manager";
import { createFakeBridge, mcpServer, type FakeBridge } from "./testing/fake-bridge";
import { memorySecrets } from "./testing/memory-secrets";

let bridge: FakeBridge;
let manager: McpManager;
let connections: ReturnType<typeof createConnectionStore>;

function storeTools(tools: { id: string; name: string; connected?: boolean; toolType?: string }[]) {
  window.localStorage.setItem("zenlark_tools", JSON.stringify(tools));
}

async function addConnector(id: string, name: string, record: ConnectionRecord, connected = true) {
  const tools = localSettings.readJson<{ id: string; name: string; connected?: boolean }[]>(
    "zenlark_tools",
    [],
  );
  storeTools([...tools, { id, name, connected }]);
  await connections.writeConnection(id, record);
}

beforeEach(() => {
  window.localStorage.clear();
  bridge = createFakeBridge();
  bridge.install();
  connections = createConnectionStore(localSettings, memorySecrets());
  manager = new McpManager({ connections });
  vi.spyOn(console, "log").mockImplementation(() => undefined);
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});

afterEach(() => {
  bridge.uninstall();
  vi.restoreAllMocks();
});

describe("tool namespacing", () => {
  it.each([
    ["My Slack!", "my_slack_"],
    ["GitHub  Tools", "github__tools"],
    ["Café 2", "caf__2"],
  ])("%s gives the prefix %s", (name, prefix) => {
    expect(serverPrefix(name)).toBe(prefix);
  });

  it("offers ready servers' tools as OpenAI definitions and routes a call back, own name intact", async () => {
    bridge.responder = mcpServer([
      {
        name: "send",
        description: "Send a message",
        inputSchema: { type: "object", properties: {} },
      },
      { name: "get__item" },
    ]);
    await addConnector("s1", "My Slack!", { serverUrl: "node slack.js", envVars: { TOKEN: "x" } });
    await manager.startServer("s1");

    expect(manager.getOpenAIToolDefinitions()).toEqual([
      {
        type: "function",
        function: {
          name: "my_slack___send",
          description: "[My Slack!] Send a message",
          parameters: { type: "object", properties: {} },
        },
      },
      {
        type: "function",
        function: { name: "my_slack___get__item", description: "[My Slack!] get__item" },
      },
    ]);
    expect(bridge.children[0].env).toEqual({ TOKEN: "x" });

    const result = (await manager.callTool("my_slack___get__item", { id: 7 })) as {
      content: { text: string }[];
    };
    expect(JSON.parse(result.content[0].text)).toEqual({ name: "get__item", arguments: { id: 7 } });
  });
});

describe("McpManager", () => {
  it.each([
    { name: "no record", record: null },
    { name: "empty serverUrl and command", record: { serverUrl: "", command: "  " } },
  ])("refuses to start with $name and launches nothing", async ({ record }) => {
    if (record) await addConnector("t9", "Nine", record);
    await expect(manager.startServer("t9")).rejects.toThrow(
      "No connection config found for tool t9",
    );
    expect(bridge.children).toHaveLength(0);
  });

  it("uses command when serverUrl is empty", async () => {
    await addConnector("c", "C", { serverUrl: "", command: "node c.js" });
    await manager.startServer("c");
    expect(bridge.children[0].program).toBe("node");
  });

  it("restarts a server that exited when a call is routed to it", async () => {
    await addConnector("e", "Echo", { serverUrl: "node echo.js" });
    await manager.startServer("e");
    bridge.children[0].exit(1);
    expect(manager.getState("e")).toMatchObject({
      status: "error",
      error: "Process exited with code 1",
    });

    const result = (await manager.callTool("echo__echo", {})) as { pid: number };
    expect(bridge.children).toHaveLength(2);
    expect(result.pid).toBe(bridge.children[1].pid);
    expect(manager.getServerStatus("e")).toBe("ready");
  });

  it("starts a connected but stopped connector for a call, skipping unconnected ones", async () => {
    await addConnector("off", "Files", { serverUrl: "node off.js" }, false);
    await addConnector("on", "Files", { serverUrl: "node on.js" }, true);
    const result = (await manager.callTool("files__echo", { a: 1 })) as { pid: number };
    expect(bridge.children.map((c) => c.args[0])).toEqual(["on.js"]);
    expect(result.pid).toBe(bridge.children[0].pid);
  });

  it.each([
    { call: "nounderscore", error: "Invalid namespaced tool name: nounderscore" },
    { call: "ghost__do", error: "No MCP server found for tool prefix: ghost" },
  ])("rejects $call", async ({ call, error }) => {
    await expect(manager.callTool(call, {})).rejects.toThrow(error);
  });

  it("reports stored names, or unknown, for servers never started", () => {
    storeTools([{ id: "a", name: "Alpha" }]);
    expect(manager.getState("a")).toEqual({
      toolId: "a",
      name: "Alpha",
      status: "stopped",
      tools: [],
      error: null,
      serverInfo: null,
    });
    window.localStorage.setItem("zenlark_tools", "{broken");
    expect(manager.getState("a").name).toBe("unknown");
  });

  it("a second start during the first closes the first client, which fails with Client closing", async () => {
    bridge.responder = () => undefined; // the first server never answers
    await addConnector("d", "Dup", { serverUrl: "node d.js" });
    const first = manager.startServer("d");
    await vi.waitFor(() => expect(bridge.children[0]?.written.length).toBe(1));
    bridge.responder = mcpServer();
    const second = manager.startServer("d");
    await expect(first).rejects.toThrow("Client closing");
    await expect(second).resolves.toMatchObject({ status: "ready" });
    expect(bridge.children[0].killed).toBe(true);
  });

  it("tests a command with a throw-away server and never touches the running ones", async () => {
    const ok = await manager.testConnection({
      command: "node t.js",
      envVars: { K: "v" },
      type: "mcp_stdio",
    });
    expect(ok).toEqual({
      success: true,
      tools: [{ name: "echo", description: "Echoes", inputSchema: { type: "object" } }],
      serverInfo: { name: "fake", version: "1.0.0" },
    });
    expect(bridge.children[0].killed).toBe(true);

    bridge.spawnError = "not in scope";
    await expect(manager.testConnection({ command: "https://example.com/sse" })).resolves.toEqual({
      success: false,
      tools: [],
      error: "not in scope",
    });
    expect(manager.getAvailableTools()).toEqual([]);
  });

  it("stopAll ends every server and forgets them", async () => {
    await addConnector("a", "A", { serverUrl: "node a.js" });
    await addConnector("b", "B", { serverUrl: "node b.js" });
    await Promise.all([manager.startServer("a"), manager.startServer("b")]);
    expect(manager.getAvailableTools().map((t) => t.toolId)).toEqual(["a", "b"]);
    await manager.stopAll();
    expect(bridge.children.every((c) => c.killed)).toBe(true);
    expect(manager.getServerStatus("a")).toBe("stopped");
    expect(manager.getOpenAIToolDefinitions()).toEqual([]);
  });
});

describe("network connectors", () => {
  let gateway: Awaited<ReturnType<typeof startRoutedGateway>>;
  const calc = {
    name: "add",
    description: "Adds two numbers",
    inputSchema: { type: "object", properties: { a: {}, b: {} } },
  };

  async function withGateway(routes: Record<string, Route>) {
    gateway = await startRoutedGateway(routes);
    setGatewayConnection({ baseUrl: gateway.url, apiKey: "k" });
  }
  afterEach(() => gateway?.close());

  it("offers a network server's tools like a local one's and routes the call through the Gateway", async () => {
    bridge.uninstall(); // a browser tab: no host to run anything
    await withGateway({
      "GET /tools/gw-1/mcp/tools": { data: { tools: [calc] } },
      "POST /tools/gw-1/mcp/call": { data: { content: [{ type: "text", text: "5" }] } },
    });
    // The Gateway keeps the URL and key, so no local connection record is needed.
    storeTools([{ id: "gw-1", name: "Remote Calc", toolType: "mcp_sse", connected: true }]);

    await expect(manager.startServer("gw-1")).resolves.toMatchObject({
      status: "ready",
      tools: [calc],
    });
    expect(manager.getOpenAIToolDefinitions()).toEqual([
      {
        type: "function",
        function: {
          name: "remote_calc__add",
          description: "[Remote Calc] Adds two numbers",
          parameters: calc.inputSchema,
        },
      },
    ]);
    await expect(manager.callTool("remote_calc__add", { a: 2, b: 3 })).resolves.toEqual({
      content: [{ type: "text", text: "5" }],
    });
    expect(gateway.requests.at(-1)).toMatchObject({
      path: "/tools/gw-1/mcp/call",
      body: { name: "add", arguments: { a: 2, b: 3 } },
    });
  });

  it("starts a connected network connector that is not running when the model calls it", async () => {
    await withGateway({
      "GET /tools/gw-2/mcp/tools": { data: { tools: [calc] } },
      "POST /tools/gw-2/mcp/call": { data: { content: [], isError: true } },
    });
    // Kind known from the connection record alone, as an older cache may hold it.
    await addConnector("gw-2", "Calc", { type: "mcp_sse", serverUrl: "https://calc.example" });
    await expect(manager.callTool("calc__add", {})).resolves.toEqual({
      content: [],
      isError: true,
    });
    expect(manager.getServerStatus("gw-2")).toBe("ready");
    expect(bridge.children).toHaveLength(0);
  });

  it.each([
    {
      name: "a connector the Gateway has not saved yet",
      id: "tmp-1234",
      routes: {} as Record<string, Route>,
      error: NOT_ON_GATEWAY,
      filed: false,
    },
    {
      name: "a server the Gateway could not reach",
      id: "gw-3",
      routes: {
        "GET /tools/gw-3/mcp/tools": { status: 502, body: "The MCP server answered HTTP 401" },
      },
      error: "The MCP server answered HTTP 401",
      filed: true,
    },
    {
      name: "a reply of the wrong shape",
      id: "gw-3",
      routes: { "GET /tools/gw-3/mcp/tools": { data: { tools: "add" } } },
      error: "Malformed Gateway reply: GET /tools/{id}/mcp/tools: data.tools: Invalid type",
      filed: true,
    },
  ])("fails to start $name, with the reason as its error", async ({ id, routes, error, filed }) => {
    await withGateway(routes);
    storeTools([{ id, name: "Calc", toolType: "mcp_sse", connected: true }]);
    await expect(manager.startServer(id)).rejects.toThrow(error);
    expect(manager.getState(id)).toMatchObject(
      filed ? { status: "error", error: expect.stringContaining(error) } : { status: "stopped" },
    );
    expect(manager.getOpenAIToolDefinitions()).toEqual([]);
    if (!filed) expect(gateway.requests).toEqual([]);
  });

  it.each([
    {
      name: "a URL and key, probed before the connector exists",
      request: { command: " https://calc.example/mcp ", apiKey: "sk-1" },
      route: "POST /tools/mcp/probe",
      reply: { data: { tools: [calc] } } as Route,
      body: { serverUrl: "https://calc.example/mcp", apiKey: "sk-1" },
      result: { success: true, tools: [calc], serverInfo: null },
    },
    {
      name: "a URL without a key, which sends none",
      request: { command: "api-template:calc", apiKey: "" },
      route: "POST /tools/mcp/probe",
      reply: { status: 502, body: "The MCP server's reply is not valid JSON-RPC" } as Route,
      body: { serverUrl: "api-template:calc" },
      result: {
        success: false,
        tools: [],
        error: "The MCP server's reply is not valid JSON-RPC",
      },
    },
    {
      name: "a saved connector, by its id, with what the Gateway keeps",
      request: { command: "https://calc.example/mcp", toolId: "gw-4" },
      route: "GET /tools/gw-4/mcp/tools",
      reply: { data: { tools: [] } } as Route,
      body: undefined,
      result: { success: true, tools: [], serverInfo: null },
    },
  ])("tests $name", async ({ request, route, reply, body, result }) => {
    await withGateway({ [route]: reply });
    await expect(manager.testConnection({ ...request, type: "mcp_sse" })).resolves.toEqual(result);
    expect(gateway.requests).toEqual([
      { method: route.split(" ")[0], path: route.split(" ")[1], body },
    ]);
    expect(manager.getAvailableTools()).toEqual([]);
    expect(bridge.children).toHaveLength(0);
  });
});
