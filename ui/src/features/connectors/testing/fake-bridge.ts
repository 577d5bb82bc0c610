// A stand-in for the host bridge in unit tests: spawned "processes" are
// scripted objects that see every line written to their stdin and print
// whatever the test makes them print.
import type { ZenlarkBridge } from "../../../platform/bridge/bridge";
import type { ChildEvent } from "../../../platform/bridge/shell";

export interface FakeChild {
  pid: number;
  program: string;
  args: string[];
  env: Record<string, string>;
  /** Every buffer written to stdin, unchanged. */
  written: string[];
  killed: boolean;
  emit(event: ChildEvent): void;
  stdout(text: string): void;
  exit(code: number | null): void;
  /** How this child answers; starts as the bridge's responder at spawn time. */
  responder?: Responder;
}

/** Answers one parsed request line; return nothing to stay silent. */
export type Responder = (message: Record<string, unknown>, child: FakeChild) => void;

export interface FakeBridge {
  children: FakeChild[];
  calls: { command: string; args: Record<string, unknown> }[];
  /** How the next spawned children behave; defaults to `mcpServer()`. */
  responder: Responder;
  spawnError: string | null;
  stdinError: string | null;
  install(): void;
  uninstall(): void;
}

export function reply(child: FakeChild, id: unknown, result: unknown): void {
  child.stdout(JSON.stringify({ jsonrpc: "2.0", id, result }) + "\n");
}

/** A small well-behaved MCP server with the given tools; tools/call echoes its request. */
export function mcpServer(
  tools: { name: string; description?: string; inputSchema?: Record<string, unknown> }[] = [
    { name: "echo", description: "Echoes", inputSchema: { type: "object" } },
  ],
  name = "fake",
): Responder {
  return (message, child) => {
    switch (message.method) {
      case "initialize":
        reply(child, message.id, {
          protocolVersion: "2024-11-05",
          capabilities: {},
          serverInfo: { name, version: "1.0.0" },
        });
        break;
      case "tools/list":
        reply(child, message.id, { tools });
        break;
      case "tools/call":
        reply(child, message.id, {
          content: [{ type: "text", text: JSON.stringify(message.params) }],
          pid: child.pid,
        });
        break;
    }
  };
}

export function createFakeBridge(): FakeBridge {
  let nextPid = 1000;
  let nextChannel = 1;
  const channels = new Map<number, (message: unknown) => void>();

  const fake: FakeBridge = {
    children: [],
    calls: [],
    responder: mcpServer(),
    spawnError: null,
    stdinError: null,
    install() {
      window.__ZENLARK_BRIDGE__ = bridge;
    },
    uninstall() {
      delete window.__ZENLARK_BRIDGE__;
    },
  };

  class Channel {
    readonly id = nextChannel++;
    constructor(onmessage: (message: unknown) => void) {
      channels.set(this.id, onmessage);
    }
  }

  const bridge: ZenlarkBridge = {
    Channel,
    async invoke(command, args = {}) {
      fake.calls.push({ command, args });
      switch (command) {
        case "plugin:shell|spawn": {
          if (fake.spawnError) throw new Error(fake.spawnError);
          const deliver = channels.get((args.onEvent as Channel).id)!;
          const responder = fake.responder;
          const child: FakeChild = {
            pid: nextPid++,
            program: args.program as string,
            args: args.args as string[],
            env: (args.options as { env: Record<string, string> }).env,
            written: [],
            killed: false,
            emit: (event) => deliver(event),
            stdout: (text) => deliver({ event: "Stdout", payload: text }),
            exit: (code) => deliver({ event: "Terminated", payload: { code, signal: null } }),
          };
          child.responder = responder;
          fake.children.push(child);
          return child.pid;
        }
        case "plugin:shell|stdin_write": {
          const child = fake.children.find((c) => c.pid === args.pid);
          if (!child || child.killed) throw new Error("child is gone");
          if (fake.stdinError) throw new Error(fake.stdinError);
          const buffer = args.buffer as string;
          child.written.push(buffer);
          // Replies come later, as output from a real child would.
          queueMicrotask(() => child.responder?.(JSON.parse(buffer), child));
          return null;
        }
        case "plugin:shell|kill": {
          const child = fake.children.find((c) => c.pid === args.pid);
          if (!child || child.killed) throw new Error("child is gone");
          child.killed = true;
          queueMicrotask(() => child.exit(null));
          return null;
        }
        default:
          throw new Error(`unexpected command ${command}`);
      }
    },
  };
  return fake;
}
