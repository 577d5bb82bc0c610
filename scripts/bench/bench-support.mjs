// Pieces the Gateway benchmarks share: a fast scripted upstream, waiting for a
// child's line, and reading wrk's report.
import { spawn } from "node:child_process";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { createInterface } from "node:readline";

export function waitForLine(child, pattern) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(
      () => reject(new Error(`no line matching ${pattern}`)),
      60_000,
    );
    createInterface({ input: child.stdout }).on("line", (line) => {
      const match = line.match(pattern);
      if (match) {
        clearTimeout(timer);
        resolve(match);
      }
    });
  });
}

// The upstream answers at once: a JSON completion, or `pieces` streamed
// pieces. It runs in a process of its own, since wrk runs synchronously from
// the benchmarks. Resolves to its child process and its /v1 base URL.
export async function startUpstream(work, pieces) {
  const source = `
import { createServer } from "node:http";
const completion = JSON.stringify({
  id: "c", object: "chat.completion", created: 1, model: "m",
  choices: [{ index: 0, message: { role: "assistant", content: "hi" }, finish_reason: "stop" }],
  usage: { prompt_tokens: 5, completion_tokens: 1, total_tokens: 6 },
});
const piece = (i) => "data: " + JSON.stringify({ id: "c", object: "chat.completion.chunk", created: 1, model: "m",
  choices: [{ index: 0, delta: { content: i + " " }, finish_reason: null }] }) + "\\n\\n";
const server = createServer((req, res) => {
  let body = "";
  req.on("data", (chunk) => (body += chunk));
  req.on("end", () => {
    if (body.includes('"stream":true')) {
      res.writeHead(200, { "content-type": "text/event-stream" });
      for (let i = 0; i < ${pieces}; i++) res.write(piece(i));
      res.end("data: [DONE]\\n\\n");
    } else {
      res.writeHead(200, { "content-type": "application/json", "content-length": Buffer.byteLength(completion) });
      res.end(completion);
    }
  });
});
server.keepAliveTimeout = 60000;
server.listen(0, "127.0.0.1", () => console.log("port " + server.address().port));
`;
  writeFileSync(join(work, "upstream.mjs"), source);
  const child = spawn("node", [join(work, "upstream.mjs")], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  const port = Number((await waitForLine(child, /^port (\d+)/))[1]);
  return { child, port, base: `http://127.0.0.1:${port}/v1` };
}

const toMs = (value, unit) =>
  Number(value) * { us: 0.001, ms: 1, s: 1000 }[unit];

// wrk's report (run with --latency) as figures.
export function parseWrk(out) {
  const p50 = out.match(/\s50%\s+([\d.]+)(us|ms|s)/);
  const errors = out.match(/Non-2xx or 3xx responses: (\d+)/);
  return {
    rps: Number(out.match(/Requests\/sec:\s+([\d.]+)/)[1]),
    p50: p50 ? toMs(p50[1], p50[2]) : NaN,
    failed: errors ? Number(errors[1]) : 0,
    total: Number(out.match(/(\d+) requests in/)[1]),
  };
}

export const median = (values) =>
  [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
