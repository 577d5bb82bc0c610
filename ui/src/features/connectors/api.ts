// The Gateway's side of network MCP connectors: the servers are reached
// through the Gateway, which keeps their keys. Replies are checked here,
// with bounds, so that a server's odd answer stops at the boundary.
import * as v from "valibot";
import { del, get, post, putNoContent } from "../../platform/gateway/resource";

/** More tools than this from one server is a fault, not a catalogue. */
export const MAX_TOOLS = 500;
/** MCP's recommended bound on a tool name. */
export const MAX_TOOL_NAME = 128;
export const MAX_DESCRIPTION = 32_768;
export const MAX_CONTENT_ITEMS = 1_000;

// Checked before any object schema runs: valibot's object schemas take an
// array as an object with numbered members.
const JsonObject = v.custom<Record<string, unknown>>(
  (value) => typeof value === "object" && value !== null && !Array.isArray(value),
  "Invalid type: Expected a JSON object",
);

const McpTool = v.object({
  name: v.pipe(v.string(), v.minLength(1), v.maxLength(MAX_TOOL_NAME)),
  description: v.optional(v.pipe(v.string(), v.maxLength(MAX_DESCRIPTION))),
  inputSchema: v.optional(JsonObject),
});

export const McpToolList = v.object({
  tools: v.pipe(v.array(McpTool), v.maxLength(MAX_TOOLS)),
});

export const McpCallResult = v.looseObject({
  content: v.pipe(v.array(v.looseObject({ type: v.string() })), v.maxLength(MAX_CONTENT_ITEMS)),
  isError: v.optional(v.boolean()),
});

export interface ProbeRequest {
  serverUrl: string;
  apiKey?: string;
}

export const mcp = {
  tools: get("/tools/{id}/mcp/tools", McpToolList),
  call: post(
    "/tools/{id}/mcp/call",
    McpCallResult,
    (call: { name: string; arguments: Record<string, unknown> }) => call,
  ),
  probe: post("/tools/mcp/probe", McpToolList, (request: ProbeRequest) => request),
  setKey: putNoContent("/tools/{id}/mcp/key", (apiKey: string) => ({ apiKey })),
  deleteKey: del("/tools/{id}/mcp/key"),
};

export type McpApi = typeof mcp;
