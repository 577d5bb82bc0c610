// The network client against a real HTTP server standing in for the
// Gateway's MCP routes: every reply is checked before it is trusted.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { setGatewayConnection } from "../../platform/gateway/client";
import type { Route } from "../../platform/testing/routed-gateway";
import { startRoutedGateway } from "../../platform/testing/routed-gateway";
import { MAX_TOOL_NAME, MAX_TOOLS } from "./api";
import { bounded, GatewayMcpClient } from "./gateway-mcp-client";
import type { ServerStatus } from "./mcp-session";

let gateway: Awaited<ReturnType<typeof startRoutedGateway>>;
const routes: Record<string, Route> = {};

beforeAll(async () => {
  gateway = await startRoutedGateway(routes);
});
afterAll(() => gateway.close());
beforeEach(() => {
  for (const key of Object.keys(routes)) delete routes[key];
  gateway.requests.length = 0;
  setGatewayConnection({ baseUrl: gateway.url, apiKey: "k" });
});

const LIST = "GET /tools/gw%201/mcp/tools";
const CALL = "POST /tools/gw%201/mcp/call";
const raw =
  (status: number, body: string): Route =>
  (res) =>
    res.writeHead(status).end(body);

describe("listing a server's tools", () => {
  it.each<{ name: string; reply: Route; tools?: unknown[]; error?: RegExp }>([
    {
      name: "a well-formed list, members the model does not need dropped",
      reply: {
        data: {
          tools: [
            { name: "add", description: "Adds", inputSchema: { type: "object" }, title: "Add" },
            { name: "echo" },
          ],
        },
      },
      tools: [
        { name: "add", description: "Adds", inputSchema: { type: "object" } },
        { name: "echo" },
      ],
    },
    {
      name: "the Gateway's refusal",
      reply: { status: 502, body: "The MCP server answered HTTP 401" },
      error: /^The MCP server answered HTTP 401$/,
    },
    {
      name: "the Gateway's time-out",
      reply: { status: 504, body: "The MCP server did not answer within 30 s" },
      error: /^The MCP server did not answer within 30 s$/,
    },
    {
      name: "a refusal without text",
      reply: { status: 500, body: "" },
      error: /^The Gateway answered HTTP 500$/,
    },
    { name: "a body that is not JSON", reply: raw(200, "<html>"), error: /not JSON$/ },
    { name: "no tools member", reply: { data: {} }, error: /data\.tools: Invalid key/ },
    {
      name: "a tool without a name",
      reply: { data: { tools: [{ description: "x" }] } },
      error: /data\.tools\.0\.name: Invalid key/,
    },
    {
      name: "an empty tool name",
      reply: { data: { tools: [{ name: "" }] } },
      error: /data\.tools\.0\.name: Invalid length/,
    },
    {
      name: "a tool name over the bound",
      reply: { data: { tools: [{ name: "n".repeat(MAX_TOOL_NAME + 1) }] } },
      error: /data\.tools\.0\.name: Invalid length/,
    },
    {
      name: "more tools than the bound",
      reply: {
        data: { tools: Array.from({ length: MAX_TOOLS + 1 }, (_, i) => ({ name: `t${i}` })) },
      },
      error: /data\.tools: Invalid length/,
    },
    {
      name: "an input schema that is a list",
      reply: { data: { tools: [{ name: "a", inputSchema: [] }] } },
      error: /data\.tools\.0\.inputSchema: Invalid type/,
    },
  ])("$name", async ({ reply, tools, error }) => {
    routes[LIST] = reply;
    const seen: [ServerStatus, string | null][] = [];
    const client = new GatewayMcpClient("gw 1", (status, text) => seen.push([status, text]));
    if (tools) {
      await client.start();
      expect(client.tools).toEqual(tools);
      expect(seen).toEqual([
        ["starting", null],
        ["ready", null],
      ]);
      return;
    }
    await expect(client.start()).rejects.toThrow(error);
    expect(client.status).toBe("error");
    expect(client.error).toMatch(error!);
    expect(client.tools).toEqual([]);
  });
});

describe("calling a tool", () => {
  it.each<{ name: string; reply: Route; result?: unknown; error?: RegExp }>([
    {
      name: "a result, relayed as the server sent it",
      reply: { data: { content: [{ type: "text", text: "5" }], isError: false, _meta: { a: 1 } } },
      result: { content: [{ type: "text", text: "5" }], isError: false, _meta: { a: 1 } },
    },
    {
      name: "an isError result, which is a result and not a failure",
      reply: { data: { content: [{ type: "text", text: "bad input" }], isError: true } },
      result: { content: [{ type: "text", text: "bad input" }], isError: true },
    },
    {
      name: "a data-loss block",
      reply: { status: 422, body: "Blocked by the data-loss rule Card numbers" },
      error: /^Blocked by the data-loss rule Card numbers$/,
    },
    { name: "no content", reply: { data: { isError: false } }, error: /data\.content: Invalid/ },
    {
      name: "a content item without a type",
      reply: { data: { content: [{ text: "5" }] } },
      error: /data\.content\.0\.type: Invalid key/,
    },
    {
      name: "isError that is not a boolean",
      reply: { data: { content: [], isError: "yes" } },
      error: /data\.isError: Invalid type/,
    },
  ])("$name", async ({ reply, result, error }) => {
    routes[LIST] = { data: { tools: [{ name: "add" }] } };
    routes[CALL] = reply;
    const client = new GatewayMcpClient("gw 1");
    await client.start();
    const call = client.callTool("add", { a: 2, b: 3 });
    if (error) await expect(call).rejects.toThrow(error);
    else await expect(call).resolves.toEqual(result);
    expect(gateway.requests.at(-1)).toMatchObject({
      method: "POST",
      body: { name: "add", arguments: { a: 2, b: 3 } },
    });
    // A failed call says nothing about the server: it stays offered.
    expect(client.status).toBe("ready");
  });

  it("refuses before the list arrived, and a close during the start wins", async () => {
    routes[LIST] = { data: { tools: [{ name: "add" }] } };
    const client = new GatewayMcpClient("gw 1");
    await expect(client.callTool("add", {})).rejects.toThrow("MCP server not ready");
    const starting = client.start();
    await client.close();
    await expect(starting).rejects.toThrow("Client closing");
    expect(client.status).toBe("stopped");
    expect(gateway.requests.filter((r) => r.method === "POST")).toEqual([]);
  });
});

it("a Gateway that stops answering fails with the time-out every server kind reports", async () => {
  await expect(bounded(new Promise(() => undefined), "tools/list", 20)).rejects.toThrow(
    'MCP request "tools/list" timed out after 20ms',
  );
});
