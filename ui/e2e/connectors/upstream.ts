// A scripted OpenAI-style chat-completions endpoint that the page may call
// from its own origin: the first request gets the scripted tool call, every
// later one a plain answer. Bodies are kept for the test to read.
import { createServer } from "node:http";
import type { AddressInfo } from "node:net";

export async function startToolUpstream(toolName: string, args: Record<string, unknown>) {
  const bodies: { messages: { role: string; content: string | null }[]; tools?: unknown[] }[] = [];
  const server = createServer((req, res) => {
    res.setHeader("Access-Control-Allow-Origin", req.headers.origin ?? "*");
    res.setHeader("Access-Control-Allow-Headers", "Content-Type, Authorization, X-Runtime-Mode");
    res.setHeader("Access-Control-Allow-Methods", "POST, OPTIONS");
    if (req.method === "OPTIONS") {
      res.writeHead(204).end();
      return;
    }
    let raw = "";
    req.on("data", (c: Buffer) => (raw += c.toString("utf8")));
    req.on("end", () => {
      bodies.push(JSON.parse(raw));
      const message =
        bodies.length === 1
          ? {
              role: "assistant",
              content: null,
              tool_calls: [
                {
                  id: "call_1",
                  type: "function",
                  function: { name: toolName, arguments: JSON.stringify(args) },
                },
              ],
            }
          : { role: "assistant", content: "The tool answered." };
      res.writeHead(200, { "Content-Type": "application/json" });
      res.end(
        JSON.stringify({
          id: "c",
          object: "chat.completion",
          choices: [{ index: 0, message, finish_reason: "stop" }],
        }),
      );
    });
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    url: `http://127.0.0.1:${(server.address() as AddressInfo).port}`,
    bodies,
    close: () => new Promise<void>((resolve) => server.close(() => resolve())),
  };
}
