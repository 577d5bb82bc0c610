// Saving a network connector against a real HTTP server standing in for the
// Gateway: the record, the key and the local connection, and what a failed
// step leaves for the retry.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setGatewayConnection } from "../../platform/gateway/client";
import { localSettings } from "../../platform/settings/local-settings";
import { startRoutedGateway, type Route } from "../../platform/testing/routed-gateway";
import { useTools } from "../tools";
import { mcp } from "./api";
import { createConnectionStore } from "./connection-store";
import { McpManager } from "./mcp-manager";
import { isServerUrl, saveNetworkConnector, type PendingRecord } from "./network-connector";
import { memorySecrets } from "./testing/memory-secrets";

let gateway: Awaited<ReturnType<typeof startRoutedGateway>>;
let routes: Record<string, Route>;
let secrets: ReturnType<typeof memorySecrets>;
let connections: ReturnType<typeof createConnectionStore>;
let manager: McpManager;

const TOOLS = { data: { tools: [{ name: "add" }, { name: "echo" }] } };

beforeEach(async () => {
  window.localStorage.clear();
  routes = {
    "POST /tools": { data: { id: "gw-n" } },
    "PUT /tools/gw-n": { data: { id: "gw-n" } },
    "PUT /tools/gw-n/mcp/key": { status: 204 },
    "DELETE /tools/gw-n/mcp/key": { status: 204 },
    "GET /tools/gw-n/mcp/tools": TOOLS,
  };
  gateway = await startRoutedGateway(routes);
  setGatewayConnection({ baseUrl: gateway.url, apiKey: "k" });
  secrets = memorySecrets();
  connections = createConnectionStore(localSettings, secrets);
  manager = new McpManager({ connections });
  vi.spyOn(console, "log").mockImplementation(() => undefined);
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});

afterEach(async () => {
  useTools.setState({ records: [], sync: {} });
  await gateway.close();
  vi.restoreAllMocks();
});

const save = (apiKey: string, pending: PendingRecord = { current: null }) =>
  saveNetworkConnector(
    { name: " Calc ", serverUrl: " https://calc.example/mcp ", apiKey, discoveredTools: ["add"] },
    pending,
    { api: mcp, connections, manager },
  );

describe("saving a network connector", () => {
  it.each([
    {
      name: "with a key",
      apiKey: " sk-secret ",
      writes: ["PUT /tools/gw-n/mcp/key"],
      hasKey: true,
    },
    { name: "without a key", apiKey: "  ", writes: [], hasKey: undefined },
  ])("$name: the Gateway gets the record and key, this machine neither key nor more", async (c) => {
    const tool = await save(c.apiKey);

    expect(tool).toMatchObject({ id: "gw-n", name: "Calc", toolType: "mcp_sse" });
    expect(gateway.writes()).toEqual(["POST /tools", ...c.writes]);
    expect(gateway.requests[0].body).toMatchObject({
      name: "Calc",
      toolType: "mcp_sse",
      config: { serverUrl: "https://calc.example/mcp" },
    });
    if (c.hasKey) expect(gateway.requests[1].body).toEqual({ apiKey: "sk-secret" });
    await expect(connections.readConnection("gw-n")).resolves.toEqual({
      name: "Calc",
      type: "mcp_sse",
      serverUrl: "https://calc.example/mcp",
      mcpTools: ["add"],
    });
    expect(secrets.values.size).toBe(0);
    expect(JSON.stringify({ ...window.localStorage })).not.toContain("sk-secret");
    expect(useTools.getState().records).toEqual([
      expect.objectContaining({ id: "gw-n", serverUrl: "https://calc.example/mcp" }),
    ]);
    expect(useTools.getState().records[0].hasKey).toBe(c.hasKey);
    // Started at once, so the model is offered its tools in the next turn.
    await vi.waitFor(() => expect(manager.getServerStatus("gw-n")).toBe("ready"));
    expect(manager.getOpenAIToolDefinitions().map((d) => d.function.name)).toEqual([
      "calc__add",
      "calc__echo",
    ]);
  });

  it.each([
    {
      name: "the record is refused",
      route: "POST /tools",
      refusal: { status: 400, body: "config.serverUrl must be a URL" },
      error:
        "Could not save the connector on the Gateway: API Error 400: config.serverUrl must be a URL",
      firstWrites: ["POST /tools"],
      // A failed create is sent again by the retry.
      retryWrites: ["DELETE /tools/gw-n/mcp/key", "POST /tools"],
    },
    {
      name: "the key is refused",
      route: "PUT /tools/gw-n/mcp/key",
      refusal: { status: 503, body: "The secret store is unavailable" },
      error: "Could not store the API key on the Gateway: The secret store is unavailable",
      firstWrites: ["POST /tools", "PUT /tools/gw-n/mcp/key"],
      // The record the first try saved gets the entered URL again.
      retryWrites: ["DELETE /tools/gw-n/mcp/key", "PUT /tools/gw-n"],
    },
  ])("when $name, says so, and the retry reuses the one record", async (c) => {
    const working = routes[c.route];
    routes[c.route] = c.refusal;
    const pending: PendingRecord = { current: null };
    await expect(save("sk-secret", pending)).rejects.toThrow(c.error);
    expect(manager.getServerStatus("gw-n")).toBe("stopped");
    await expect(connections.readConnection("gw-n")).resolves.toBeNull();
    expect(gateway.writes()).toEqual(c.firstWrites);

    routes[c.route] = working;
    // The key was emptied before the retry: whatever the Gateway holds goes.
    await expect(save("", pending)).resolves.toMatchObject({ id: "gw-n" });
    // The record's update and the key's removal may reach the Gateway in either order.
    await vi.waitFor(() =>
      expect(gateway.writes().slice(c.firstWrites.length).sort()).toEqual(c.retryWrites),
    );
    expect(useTools.getState().records.map((t) => [t.id, t.hasKey])).toEqual([["gw-n", false]]);
  });
});

it.each([
  ["https://mcp.example.com/mcp", true],
  ["http://127.0.0.1:8931/mcp?x=1", true],
  ["  api-template:acme-docs ", true],
  ["api-template:", false],
  ["api-template:acme_docs", false],
  ["ftp://mcp.example.com", false],
  ["npx -y @modelcontextprotocol/server-memory", false],
  ["https://", false],
  ["https://exa mple.com", false],
])("%s is a server URL: %s", (text, ok) => {
  expect(isServerUrl(text)).toBe(ok);
});
