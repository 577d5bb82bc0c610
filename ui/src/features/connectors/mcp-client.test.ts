import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { launchSpec, MAX_LINE_CHARS, McpClient } from "./mcp-client";
import type { ServerStatus } from "./mcp-session";
import {
  createFakeBridge,
  mcpServer,
  type FakeBridge,
  type FakeChild,
} from "./testing/fake-bridge";

let bridge: FakeBridge;

beforeEach(() => {
  bridge = createFakeBridge();
  bridge.install();
  vi.spyOn(console, "log").mockImplementation(() => undefined);
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});

afterEach(() => {
  bridge.uninstall();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const flush = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/** A ready client whose tools/call requests are answered by `onCall`. */
async function readyClient(onCall: (id: number, child: FakeChild) => void) {
  const base = mcpServer();
  bridge.responder = (message, child) => {
    if (message.method === "tools/call") onCall(message.id as number, child);
    else base(message, child);
  };
  const client = new McpClient("npx -y some-server");
  await client.start();
  return { client, child: bridge.children[0] };
}

describe("McpClient start handshake", () => {
  it("sends initialize, the initialized notification and tools/list as exact lines, then is ready", async () => {
    const statuses: [ServerStatus, string | null][] = [];
    const client = new McpClient("npx  -y   mcp-linear ", { TOKEN: "t" }, (s, e) =>
      statuses.push([s, e]),
    );
    await client.start();

    const child = bridge.children[0];
    expect([child.program, child.args, child.env]).toEqual([
      "npx",
      ["-y", "mcp-linear"],
      { TOKEN: "t" },
    ]);
    expect(child.written).toEqual([
      '{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05","capabilities":{},"clientInfo":{"name":"zenlark","version":"0.1.0"}}}\n',
      '{"jsonrpc":"2.0","method":"notifications/initialized"}\n',
      '{"jsonrpc":"2.0","id":2,"method":"tools/list","params":{}}\n',
    ]);
    expect(statuses).toEqual([
      ["starting", null],
      ["ready", null],
    ]);
    expect(client.serverInfo).toEqual({ name: "fake", version: "1.0.0" });
    expect(client.tools.map((t) => t.name)).toEqual(["echo"]);

    await client.start(); // already ready: nothing is launched
    expect(bridge.children).toHaveLength(1);
  });

  it.each([
    {
      name: "the process exits during initialize",
      act: (child: FakeChild) => child.exit(1),
      message: "Process exited",
    },
    {
      name: "initialize gets a JSON-RPC error",
      act: (child: FakeChild, id: unknown) =>
        child.stdout(
          JSON.stringify({ jsonrpc: "2.0", id, error: { code: -32602, message: "bad version" } }) +
            "\n",
        ),
      message: "MCP error -32602: bad version",
    },
    {
      name: "the process reports an error event",
      act: (child: FakeChild) => child.emit({ event: "Error", payload: "pipe broke" }),
      message: "Process error: pipe broke",
    },
  ])("fails the start and ends stopped when $name", async ({ act, message }) => {
    bridge.responder = (msg, child) => {
      if (msg.method === "initialize") act(child, msg.id);
    };
    const statuses: ServerStatus[] = [];
    const client = new McpClient("node server.js", {}, (s) => statuses.push(s));
    await expect(client.start()).rejects.toThrow(message);
    expect(client.status).toBe("stopped");
    expect(client.error).toBeNull();
    expect(statuses.slice(0, 1)).toEqual(["starting"]);
    expect(statuses.slice(-2)).toEqual(["error", "stopped"]);
  });

  it("times out initialize after 60000 ms and tools/list after 30000 ms", async () => {
    vi.useFakeTimers();
    bridge.responder = () => undefined;
    const silent = new McpClient("node a.js");
    const first = expect(silent.start()).rejects.toThrow(
      'MCP request "initialize" timed out after 60000ms',
    );
    await vi.advanceTimersByTimeAsync(59_999);
    expect(silent.status).toBe("starting");
    await vi.advanceTimersByTimeAsync(1);
    await first;

    const base = mcpServer();
    bridge.responder = (msg, child) => {
      if (msg.method !== "tools/list") base(msg, child);
    };
    const noList = new McpClient("node b.js");
    const second = expect(noList.start()).rejects.toThrow(
      'MCP request "tools/list" timed out after 30000ms',
    );
    await vi.advanceTimersByTimeAsync(30_000);
    await second;
    expect(noList.status).toBe("stopped");
  });

  it("passes on the host's message when the spawn is refused, and launches nothing", async () => {
    bridge.spawnError = "program not allowed: curl";
    const client = new McpClient("curl http://x");
    await expect(client.start()).rejects.toThrow("program not allowed: curl");
    expect(client.status).toBe("stopped");
    expect(bridge.children).toHaveLength(0);
  });

  it("fails with the write error when stdin cannot be written", async () => {
    bridge.stdinError = "broken pipe";
    await expect(new McpClient("node a.js").start()).rejects.toThrow(
      "Failed to write to MCP stdin: broken pipe",
    );
  });
});

describe("McpClient framing", () => {
  const line = (id: number, body: Record<string, unknown>) =>
    JSON.stringify({ jsonrpc: "2.0", id, ...body });

  it.each([
    {
      name: "a reply split mid-line",
      pieces: (id: number) => {
        const text = line(id, { result: { v: "abc" } }) + "\n";
        return [text.slice(0, 10), text.slice(10, 30), text.slice(30)];
      },
      result: { v: "abc" },
    },
    {
      name: "a reply split inside a multi-byte character",
      pieces: (id: number) => {
        const text = line(id, { result: { v: "é😀ü" } }) + "\n";
        const cut = text.indexOf("😀") + 1; // between the surrogate halves
        return [text.slice(0, cut), text.slice(cut)];
      },
      result: { v: "é😀ü" },
    },
    {
      name: "CRLF line ends, blank lines and surrounding spaces",
      pieces: (id: number) => ["\r\n  \n", "  " + line(id, { result: { v: 1 } }) + "  \r\n"],
      result: { v: 1 },
    },
    {
      name: "a non-JSON log line before the reply",
      pieces: (id: number) => [
        "Server listening on stdio\n",
        line(id, { result: { v: 2 } }) + "\n",
      ],
      result: { v: 2 },
    },
    {
      name: "a server request that reuses the pending id",
      pieces: (id: number) => [
        line(id, { method: "roots/list", params: {} }) +
          "\n" +
          line(id, { result: { v: 3 } }) +
          "\n",
      ],
      result: { v: 3 },
    },
    {
      name: "a reply carrying both result and error",
      pieces: (id: number) => [
        line(id, { result: {}, error: { code: -32000, message: "boom" } }) + "\n",
      ],
      error: "MCP error -32000: boom",
    },
  ])("handles $name", async ({ pieces, result, error }) => {
    const { client } = await readyClient((id, child) => pieces(id).forEach((p) => child.stdout(p)));
    const call = client.callTool("echo", {});
    if (error) await expect(call).rejects.toThrow(error);
    else await expect(call).resolves.toEqual(result);
  });

  it("matches several replies in one piece to their requests, whatever their order", async () => {
    const ids: number[] = [];
    const { client, child } = await readyClient((id) => ids.push(id));
    const a = client.callTool("echo", { n: "a" });
    const b = client.callTool("echo", { n: "b" });
    await flush();
    child.stdout(
      line(ids[1], { result: "B" }) +
        "\n" +
        line(ids[0], { result: "A" }) +
        "\n" +
        line(ids[1], { result: "again" }),
    );
    await expect(Promise.all([a, b])).resolves.toEqual(["A", "B"]);
  });

  it("does not match an id sent as a string, and drops a reply that comes after its time-out", async () => {
    vi.useFakeTimers();
    let lastId = 0;
    const { client, child } = await readyClient((id) => (lastId = id));
    const call = client.callTool("echo", {});
    const settled = expect(call).rejects.toThrow(
      'MCP request "tools/call" timed out after 30000ms',
    );
    await vi.advanceTimersByTimeAsync(0);
    child.stdout(
      JSON.stringify({ jsonrpc: "2.0", id: String(lastId), result: "as string" }) + "\n",
    );
    await vi.advanceTimersByTimeAsync(30_000);
    await settled;
    child.stdout(line(lastId, { result: "late" }) + "\n"); // nobody waits: dropped quietly
    expect(client.status).toBe("ready");
  });

  it("fails the server instead of buffering more than the limit without a line feed", async () => {
    const { client, child } = await readyClient(() => undefined);
    const call = client.callTool("echo", {});
    await flush();
    const chunk = "x".repeat(1024 * 1024);
    for (let sent = 0; sent <= MAX_LINE_CHARS; sent += chunk.length) child.stdout(chunk);
    await expect(call).rejects.toThrow(/exceeded .* without a line break/);
    expect(client.status).toBe("error");
    expect(child.killed).toBe(true);
  });
});

describe("McpClient lifecycle", () => {
  it("becomes error when a ready server exits, failing pending calls with Process exited", async () => {
    const { client, child } = await readyClient(() => undefined);
    const call = client.callTool("echo", {});
    await flush();
    child.exit(3);
    await expect(call).rejects.toThrow("Process exited");
    expect([client.status, client.error]).toEqual(["error", "Process exited with code 3"]);
    await expect(client.callTool("echo", {})).rejects.toThrow("MCP server not ready");
  });

  it("close fails pending calls with Client closing, kills the child and ignores its late termination", async () => {
    const statuses: ServerStatus[] = [];
    const base = mcpServer();
    bridge.responder = (m, c) => m.method !== "tools/call" && base(m, c);
    const client = new McpClient("node a.js", {}, (s) => statuses.push(s));
    await client.start();
    const call = client.callTool("echo", {});
    await flush();
    await client.close();
    await expect(call).rejects.toThrow("Client closing");
    await flush(); // the fake's Terminated arrives after the kill
    expect(bridge.children[0].killed).toBe(true);
    expect(statuses).toEqual(["starting", "ready", "stopped"]);
  });
});

describe("launchSpec", () => {
  it.each([
    {
      line: "npx -y mcp-linear",
      platform: "Linux x86_64",
      launch: { program: "npx", args: ["-y", "mcp-linear"] },
    },
    {
      line: '  node "my server.js"\t--x ',
      platform: "MacIntel",
      launch: { program: "node", args: ['"my', 'server.js"', "--x"] },
    },
    {
      line: "npx -y mcp-linear",
      platform: "Win32",
      launch: { program: "cmd", args: ["/C", "npx", "-y", "mcp-linear"] },
    },
  ])("$line on $platform", ({ line, platform, launch }) => {
    expect(launchSpec(line, platform)).toEqual(launch);
  });
});
