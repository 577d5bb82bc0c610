// One network MCP server, reached through the Gateway: the Gateway connects
// to the server for each request and holds its key, so nothing here is
// long-lived. It follows the same status machine as a server process;
// "ready" means the Gateway listed the server's tools.
import { GatewayError } from "../../platform/gateway/client";
import { errorText } from "../../platform/error-text";
import { mcp, type McpApi } from "./api";
import { INITIALIZE_TIMEOUT_MS, REQUEST_TIMEOUT_MS } from "./mcp-client";
import {
  timedOut,
  type McpSession,
  type McpTool,
  type McpToolResult,
  type ServerStatus,
  type StatusObserver,
} from "./mcp-session";

/** Longest Gateway error text shown; its messages are one sentence. */
const MAX_FAILURE_CHARS = 300;

/**
 * The Gateway's own text for a refusal it explained ("The MCP server
 * answered HTTP 401"); anything else as it was thrown.
 */
export function failureText(error: unknown): string {
  if (error instanceof GatewayError && error.kind === "status") {
    const text = error.body.trim().slice(0, MAX_FAILURE_CHARS);
    return text || `The Gateway answered HTTP ${error.status}`;
  }
  return errorText(error);
}

/**
 * Waits at most `timeoutMs` for `request`; its failure becomes an Error
 * carrying `failureText`. The Gateway bounds its own wait on the server, so
 * this only catches a Gateway that stops answering.
 */
export function bounded<T>(request: Promise<T>, method: string, timeoutMs: number): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => reject(timedOut(method, timeoutMs)), timeoutMs);
    request.then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      (error: unknown) => {
        clearTimeout(timer);
        reject(new Error(failureText(error), { cause: error }));
      },
    );
  });
}

export class GatewayMcpClient implements McpSession {
  readonly serverInfo = null;
  private readonly api: Pick<McpApi, "tools" | "call">;
  private readonly onStatusChange?: StatusObserver;
  // A start that a close or a second start overtook must not file its answer.
  private generation = 0;
  private statusValue: ServerStatus = "stopped";
  private toolsValue: McpTool[] = [];
  private errorValue: string | null = null;

  /** `gatewayId` is the connector's tool record id on the Gateway. */
  constructor(
    readonly gatewayId: string,
    onStatusChange?: StatusObserver,
    api: Pick<McpApi, "tools" | "call"> = mcp,
  ) {
    this.onStatusChange = onStatusChange;
    this.api = api;
  }

  get status(): ServerStatus {
    return this.statusValue;
  }
  get tools(): McpTool[] {
    return this.toolsValue;
  }
  get error(): string | null {
    return this.errorValue;
  }

  async start(): Promise<void> {
    if (this.statusValue === "ready") return;
    const generation = ++this.generation;
    this.setStatus("starting", null);
    try {
      const list = await bounded(
        this.api.tools(this.gatewayId),
        "tools/list",
        INITIALIZE_TIMEOUT_MS,
      );
      if (generation !== this.generation) throw new Error("Client closing");
      this.toolsValue = list.tools;
      this.setStatus("ready", null);
    } catch (error) {
      const message = errorText(error);
      if (generation === this.generation) this.setStatus("error", message);
      throw error instanceof Error ? error : new Error(message);
    }
  }

  /** Returns the CallToolResult as the Gateway relayed it (isError included). */
  async callTool(name: string, args: Record<string, unknown>): Promise<McpToolResult> {
    if (this.statusValue !== "ready") throw new Error("MCP server not ready");
    return bounded(
      this.api.call(this.gatewayId, { name, arguments: args }),
      "tools/call",
      REQUEST_TIMEOUT_MS,
    );
  }

  close(): Promise<void> {
    this.generation += 1;
    this.setStatus("stopped", null);
    return Promise.resolve();
  }

  private setStatus(status: ServerStatus, error: string | null): void {
    this.statusValue = status;
    this.errorValue = error;
    this.onStatusChange?.(status, error);
  }
}
