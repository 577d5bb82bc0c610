// The connectors' part of signing in and unloading: start the servers of
// connected connectors from the cached tools, and stop every server when
// the document goes away.
import { hasBridge } from "../../platform/bridge/bridge";
import type { Tool } from "../tools";
import { isNetworkKind } from "./kinds";
import type { McpManager } from "./mcp-manager";

/**
 * Starts every connected connector's server at once; nobody waits for them.
 * Without the host (a browser tab) only network servers can be reached.
 */
export function startConnectedServers(manager: McpManager, tools: readonly Tool[]): void {
  const local = hasBridge();
  const connected = tools.filter(
    (tool) => tool.connected && (local || isNetworkKind(tool.toolType)),
  );
  if (connected.length === 0) return;
  console.log("[App] Auto-starting MCP servers for", connected.length, "connected tools");
  for (const tool of connected) {
    manager.startServer(tool.id).catch((error: unknown) => {
      console.error(
        "[App] Failed to auto-start MCP server:",
        tool.name,
        error instanceof Error ? error.message : error,
      );
    });
  }
}

export function stopAllServers(manager: McpManager): void {
  try {
    manager.stopAll().catch((error: unknown) => console.error("[App] mcp cleanup failed:", error));
  } catch (error) {
    console.error("[App] mcp cleanup failed:", error);
  }
}
