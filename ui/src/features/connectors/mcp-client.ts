// One MCP server process spoken to over stdio: JSON-RPC 2.0, one compact
// JSON message per line. Plain TypeScript, no React; every wait resumes on
// the interface's single event thread.
import * as shell from "../../platform/bridge/shell";
import type { ChildEvent } from "../../platform/bridge/shell";
import { errorText } from "../../platform/error-text";
import {
  timedOut,
  type McpSession,
  type McpTool,
  type McpToolResult,
  type ServerInfo,
  type ServerStatus,
  type StatusObserver,
} from "./mcp-session";

/** The host operations the client needs; the bridge's shell commands by default. */
export interface ProcessPort {
  spawn(
    program: string,
    args: string[],
    options: { env: Record<string, string> },
    onEvent: (event: ChildEvent) => void,
  ): Promise<number>;
  stdinWrite(pid: number, buffer: string): Promise<void>;
  kill(pid: number): Promise<void>;
}

export const bridgeProcessPort: ProcessPort = {
  spawn: shell.spawn,
  stdinWrite: shell.stdinWrite,
  kill: shell.kill,
};

export const PROTOCOL_VERSION = "2024-11-05";
export const INITIALIZE_TIMEOUT_MS = 60_000;
export const REQUEST_TIMEOUT_MS = 30_000;
/** A server that prints this much without a line feed is failed rather than buffered forever. */
export const MAX_LINE_CHARS = 10 * 1024 * 1024;

interface Pending {
  method: string;
  resolve(result: unknown): void;
  reject(error: Error): void;
  timer: ReturnType<typeof setTimeout>;
}

/**
 * Splits a command line at runs of white space; quotes and escapes carry no
 * meaning. On Windows the line runs through "cmd /C" so that .cmd shims such
 * as npx resolve.
 */
export function launchSpec(
  commandLine: string,
  platform: string = typeof navigator === "undefined" ? "" : navigator.platform,
): { program: string; args: string[] } {
  const pieces = commandLine.trim().split(/\s+/).filter(Boolean);
  const [program = "", ...args] = pieces;
  if (platform.startsWith("Win")) return { program: "cmd", args: ["/C", program, ...args] };
  return { program, args };
}

export class McpClient implements McpSession {
  readonly command: string;
  readonly envVars: Record<string, string>;
  private readonly onStatusChange?: StatusObserver;
  private readonly port: ProcessPort;

  private child: number | null = null;
  // Events of a child we have already closed or replaced must not touch the
  // current state, so each launch gets its own number.
  private generation = 0;
  private pieces: string[] = [];
  private pieceChars = 0;
  private nextId = 1;
  private readonly pending = new Map<number, Pending>();
  private statusValue: ServerStatus = "stopped";
  private toolsValue: McpTool[] = [];
  private serverInfoValue: ServerInfo | null = null;
  private errorValue: string | null = null;

  constructor(
    command: string,
    envVars: Record<string, string> = {},
    onStatusChange?: StatusObserver,
    port: ProcessPort = bridgeProcessPort,
  ) {
    this.command = command;
    this.envVars = envVars;
    this.onStatusChange = onStatusChange;
    this.port = port;
  }

  get status(): ServerStatus {
    return this.statusValue;
  }
  get tools(): McpTool[] {
    return this.toolsValue;
  }
  get serverInfo(): ServerInfo | null {
    return this.serverInfoValue;
  }
  get error(): string | null {
    return this.errorValue;
  }

  /** Launches and initialises the server; does nothing when it is already ready. */
  async start(): Promise<void> {
    if (this.statusValue === "ready") return;
    this.setStatus("starting", null);
    try {
      await this.launch();
      const init = (await this.sendRequest(
        "initialize",
        {
          protocolVersion: PROTOCOL_VERSION,
          capabilities: {},
          clientInfo: { name: "zenlark", version: "0.1.0" },
        },
        INITIALIZE_TIMEOUT_MS,
      )) as { serverInfo?: ServerInfo } | null;
      this.serverInfoValue = init?.serverInfo ?? null;
      await this.sendNotification("notifications/initialized");
      const list = (await this.sendRequest("tools/list", {}, REQUEST_TIMEOUT_MS)) as {
        tools?: McpTool[];
      } | null;
      this.toolsValue = Array.isArray(list?.tools) ? list.tools : [];
      this.setStatus("ready", null);
      console.log(
        "[MCP] Server ready:",
        this.serverInfoValue?.name,
        "—",
        this.toolsValue.length,
        "tools",
      );
    } catch (error) {
      const message = errorText(error);
      console.error("[MCP] Start failed:", message);
      this.setStatus("error", message);
      await this.close();
      throw error instanceof Error ? error : new Error(message);
    }
  }

  /** Returns the tools/call result exactly as the server sent it (isError included). */
  async callTool(name: string, args: Record<string, unknown>): Promise<McpToolResult> {
    if (this.statusValue !== "ready") throw new Error("MCP server not ready");
    return (await this.sendRequest(
      "tools/call",
      { name, arguments: args },
      REQUEST_TIMEOUT_MS,
    )) as McpToolResult;
  }

  async close(): Promise<void> {
    this.rejectAllPending("Client closing");
    const pid = this.child;
    this.child = null;
    this.generation += 1;
    this.resetBuffer();
    if (pid !== null) {
      try {
        await this.port.kill(pid);
      } catch {
        // The child may already be gone; there is nothing left to end.
      }
    }
    this.setStatus("stopped", null);
  }

  private async launch(): Promise<void> {
    const generation = ++this.generation;
    this.resetBuffer();
    let ended = false;
    const { program, args } = launchSpec(this.command);
    const pid = await this.port.spawn(program, args, { env: this.envVars }, (event) => {
      if (generation !== this.generation) return;
      if (event.event === "Terminated") ended = true;
      this.handleEvent(event);
    });
    if (generation !== this.generation) {
      // Closed while the spawn was in flight: the new process has no owner.
      void this.port.kill(pid).catch(() => undefined);
      throw new Error("Client closing");
    }
    if (ended) throw new Error("Process exited");
    this.child = pid;
    console.log("[MCP] Process spawned, pid:", pid);
  }

  private handleEvent(event: ChildEvent): void {
    switch (event.event) {
      case "Stdout":
        this.handleStdout(event.payload);
        break;
      case "Stderr":
        console.log("[MCP stderr]", event.payload);
        break;
      case "Terminated": {
        console.log("[MCP] Process closed:", event.payload);
        this.child = null;
        this.rejectAllPending("Process exited");
        if (this.statusValue === "starting" || this.statusValue === "ready") {
          this.setStatus("error", `Process exited with code ${event.payload?.code ?? null}`);
        }
        break;
      }
      case "Error":
        console.error("[MCP] Process error:", event.payload);
        this.rejectAllPending(`Process error: ${event.payload}`);
        this.setStatus("error", event.payload);
        break;
    }
  }

  private handleStdout(text: string): void {
    const lastBreak = text.lastIndexOf("\n");
    if (lastBreak < 0) {
      // Only the new piece is searched for line feeds, so a reply that
      // arrives in many pieces costs time in proportion to its length.
      this.pieces.push(text);
      this.pieceChars += text.length;
      if (this.pieceChars > MAX_LINE_CHARS) this.failOversizedLine();
      return;
    }
    this.pieces.push(text.slice(0, lastBreak));
    const complete = this.pieces.join("");
    const rest = text.slice(lastBreak + 1);
    this.pieces = rest ? [rest] : [];
    this.pieceChars = rest.length;
    for (const line of complete.split("\n")) this.handleLine(line);
    if (this.pieceChars > MAX_LINE_CHARS) this.failOversizedLine();
  }

  private handleLine(raw: string): void {
    const line = raw.trim();
    if (!line) return;
    let message: unknown;
    try {
      message = JSON.parse(line);
    } catch {
      return; // a server's log line on stdout
    }
    // Requests from the server share the id space with our replies; they
    // carry a method and are never answered.
    if (
      typeof message !== "object" ||
      message === null ||
      !("id" in message) ||
      "method" in message
    )
      return;
    const { id } = message as { id: unknown };
    if (typeof id !== "number") return;
    const request = this.pending.get(id);
    if (!request) return;
    this.pending.delete(id);
    clearTimeout(request.timer);
    const reply = message as { result?: unknown; error?: { code?: unknown; message?: unknown } };
    if ("error" in reply) {
      request.reject(new Error(`MCP error ${reply.error?.code}: ${reply.error?.message}`));
    } else {
      request.resolve(reply.result);
    }
  }

  private failOversizedLine(): void {
    const message = `MCP server output exceeded ${MAX_LINE_CHARS} characters without a line break`;
    console.error("[MCP] Process error:", message);
    this.resetBuffer();
    this.rejectAllPending(message);
    this.setStatus("error", message);
    const pid = this.child;
    this.child = null;
    this.generation += 1;
    if (pid !== null) void this.port.kill(pid).catch(() => undefined);
  }

  private sendRequest(method: string, params: unknown, timeoutMs: number): Promise<unknown> {
    const pid = this.child;
    if (pid === null) return Promise.reject(new Error("No child process"));
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        if (this.pending.delete(id)) {
          reject(timedOut(method, timeoutMs));
        }
      }, timeoutMs);
      this.pending.set(id, { method, resolve, reject, timer });
      const line = JSON.stringify({ jsonrpc: "2.0", id, method, params }) + "\n";
      this.port.stdinWrite(pid, line).catch((error: unknown) => {
        const request = this.pending.get(id);
        if (!request) return;
        this.pending.delete(id);
        clearTimeout(request.timer);
        reject(new Error(`Failed to write to MCP stdin: ${errorText(error)}`));
      });
    });
  }

  private async sendNotification(method: string, params?: unknown): Promise<void> {
    const pid = this.child;
    if (pid === null) return;
    const message =
      params === undefined ? { jsonrpc: "2.0", method } : { jsonrpc: "2.0", method, params };
    try {
      await this.port.stdinWrite(pid, JSON.stringify(message) + "\n");
    } catch (error) {
      throw new Error(`Failed to write to MCP stdin: ${errorText(error)}`);
    }
  }

  private rejectAllPending(message: string): void {
    const requests = [...this.pending.values()];
    this.pending.clear();
    for (const request of requests) {
      clearTimeout(request.timer);
      request.reject(new Error(message));
    }
  }

  private resetBuffer(): void {
    this.pieces = [];
    this.pieceChars = 0;
  }

  private setStatus(status: ServerStatus, error: string | null): void {
    this.statusValue = status;
    this.errorValue = error;
    this.onStatusChange?.(status, error);
  }
}
