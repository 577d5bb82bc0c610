// What the manager needs of one MCP server, whichever way it is reached: a
// child process over stdio, or a network server through the Gateway.

export type ServerStatus = "stopped" | "starting" | "ready" | "error";

export interface McpTool {
  name: string;
  description?: string;
  inputSchema?: Record<string, unknown>;
}

export interface ServerInfo {
  name: string;
  version: string;
}

/** A tools/call result as the server sent it; `isError` results are results, not failures. */
export interface McpToolResult {
  content?: unknown;
  isError?: boolean;
  [member: string]: unknown;
}

export type StatusObserver = (status: ServerStatus, error: string | null) => void;

/**
 * Moves stopped → starting → ready, or → error with a text saying why;
 * `close` always ends stopped. `start` rejects with the same text it files
 * as the error.
 */
export interface McpSession {
  readonly status: ServerStatus;
  readonly tools: McpTool[];
  readonly serverInfo: ServerInfo | null;
  readonly error: string | null;
  start(): Promise<void>;
  callTool(name: string, args: Record<string, unknown>): Promise<McpToolResult>;
  close(): Promise<void>;
}

/** The failure of a request that got no answer in time, worded alike for every kind of server. */
export function timedOut(method: string, timeoutMs: number): Error {
  return new Error(`MCP request "${method}" timed out after ${timeoutMs}ms`);
}
