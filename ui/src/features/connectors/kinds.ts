// Connector kinds: what the Add connector dialog offers. A network kind is
// reached through the Gateway by its URL; every other kind runs as a command
// line on this machine.

export interface ConnectorKind {
  value: string;
  label: string;
  color: string;
}

export const CONNECTOR_KINDS: ConnectorKind[] = [
  { value: "mcp_sse", label: "MCP Server (SSE)", color: "#5E6AD2" },
  { value: "mcp_stdio", label: "MCP Server (Stdio)", color: "#6B7280" },
  { value: "slack", label: "Slack MCP", color: "#E01E5A" },
  { value: "notion", label: "Notion MCP", color: "#000000" },
  { value: "github", label: "GitHub MCP", color: "#24292e" },
  { value: "database", label: "Database MCP", color: "#336791" },
  { value: "custom", label: "Custom", color: "#0f6e56" },
];

export const NETWORK_KIND = "mcp_sse";

export function isNetworkKind(kind: unknown): boolean {
  return kind === NETWORK_KIND;
}

export function kindColor(kind: string): string {
  return (CONNECTOR_KINDS.find((k) => k.value === kind) ?? CONNECTOR_KINDS[6]).color;
}

/** "mcp_stdio" reads "MCP STDIO": the first "_" becomes a space. */
export function kindLabel(kind: string): string {
  return kind.replace("_", " ").toUpperCase();
}

/** Sixteen asterisks, "..." and the last four characters. */
export function maskKey(key: string): string {
  return "*".repeat(16) + "..." + key.slice(-4);
}
