import { createServer, type IncomingMessage, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";

export interface RecordedRequest {
  url: string;
  headers: IncomingMessage["headers"];
  body: Record<string, unknown>;
  rawBody: string;
}

export type Reply = (res: ServerResponse, req: RecordedRequest) => void | Promise<void>;

/**
 * A real HTTP server that answers chat-completion requests from a script,
 * one reply per request in order; the last reply repeats.
 */
export async function startScriptedServer(replies: Reply[]) {
  const requests: RecordedRequest[] = [];
  const sockets = new Set<import("node:net").Socket>();
  const server = createServer((req, res) => {
    let raw = "";
    req.on("data", (c: Buffer) => (raw += c.toString("utf8")));
    req.on("end", () => {
      const recorded: RecordedRequest = {
        url: req.url ?? "",
        headers: req.headers,
        body: JSON.parse(raw || "{}"),
        rawBody: raw,
      };
      requests.push(recorded);
      const reply = replies[Math.min(requests.length - 1, replies.length - 1)];
      void reply(res, recorded);
    });
  });
  server.on("connection", (s) => {
    sockets.add(s);
    s.on("close", () => sockets.delete(s));
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}`,
    requests,
    async close() {
      for (const s of sockets) s.destroy();
      await new Promise<void>((resolve) => server.close(() => resolve()));
    },
  };
}

export const sseEvent = (text: string) =>
  `data: ${JSON.stringify({ choices: [{ delta: { content: text } }] })}\n\n`;

/** Sends each piece as its own write, waiting `gapMs` between them. */
export function sse(pieces: (string | Buffer)[], gapMs = 0, end = true): Reply {
  return async (res) => {
    res.writeHead(200, { "Content-Type": "text/event-stream" });
    for (const piece of pieces) {
      res.write(piece);
      if (gapMs) await new Promise((r) => setTimeout(r, gapMs));
    }
    if (end) res.end();
  };
}

export function json(value: unknown, status = 200): Reply {
  return (res) => {
    res.writeHead(status, { "Content-Type": "application/json" });
    res.end(typeof value === "string" ? value : JSON.stringify(value));
  };
}

export function toolCallsReply(
  calls: { id: string; name: string; arguments: string }[],
  content: string | null = null,
): Reply {
  return json({
    choices: [
      {
        message: {
          role: "assistant",
          content,
          tool_calls: calls.map((c) => ({
            id: c.id,
            type: "function",
            function: { name: c.name, arguments: c.arguments },
          })),
        },
      },
    ],
  });
}

export const textReply = (content: string | null) =>
  json({ choices: [{ message: { role: "assistant", content } }] });
