import { afterEach, beforeEach, expect, it, vi } from "vitest";
import type { Tool } from "../tools";
import { McpManager } from "./mcp-manager";
import { startConnectedServers } from "./startup";
import { createFakeBridge, type FakeBridge } from "./testing/fake-bridge";

let bridge: FakeBridge;
const tool = (id: string, name: string, connected: boolean, toolType = "mcp_stdio"): Tool => ({
  id,
  name,
  connected,
  toolType,
  color: "#000",
  letter: name[0],
  createdAt: "x",
});

beforeEach(() => {
  bridge = createFakeBridge();
});
afterEach(() => {
  bridge.uninstall();
  vi.restoreAllMocks();
});

it.each([
  { name: "inside the host", bridge: true, starts: ["a", "c", "d"], failed: true },
  // Network servers are reached through the Gateway, so a browser tab starts them too.
  { name: "in a plain browser", bridge: false, starts: ["d"], failed: false },
])("starts the connected connectors at once $name, logging each failure", async (c) => {
  if (c.bridge) bridge.install();
  const log = vi.spyOn(console, "log").mockImplementation(() => undefined);
  const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
  const manager = new McpManager();
  const started = vi.spyOn(manager, "startServer").mockImplementation(async (id) => {
    if (id === "c") throw new Error("No connection config found for tool c");
    return manager.getState(id);
  });

  startConnectedServers(manager, [
    tool("a", "Alpha", true),
    tool("b", "Beta", false),
    tool("c", "Gamma", true),
    tool("d", "Delta", true, "mcp_sse"),
    tool("e", "Epsilon", false, "mcp_sse"),
  ]);

  expect(started.mock.calls.map(([id]) => id)).toEqual(c.starts);
  expect(
    log.mock.calls.some(
      (args) => args[0] === "[App] Auto-starting MCP servers for" && args[1] === c.starts.length,
    ),
  ).toBe(true);
  await vi.waitFor(() =>
    expect(
      error.mock.calls.filter((args) => args[0] === "[App] Failed to auto-start MCP server:"),
    ).toEqual(
      c.failed
        ? [
            [
              "[App] Failed to auto-start MCP server:",
              "Gamma",
              "No connection config found for tool c",
            ],
          ]
        : [],
    ),
  );
});
