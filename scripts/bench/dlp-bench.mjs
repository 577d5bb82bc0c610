// Data-loss rules' cost, in one run with interleaved rounds: two tenants of
// one Gateway, one with every rule on (action "redact"), one with DLP off.
//  1. A 4 KB prompt (prose with a few matches) answered as JSON: p50 latency.
//  2. A streamed reply of 20,000 one-token pieces: time per piece, p50 over
//     rounds (the upstream writes as fast as it can).
// Usage: node dlp-bench.mjs <zenlark-gateway binary>
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { createServer, request as httpRequest, Agent } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import { createInterface } from "node:readline";

const binary = process.argv[2];
const ROUNDS = Number(process.env.ROUNDS ?? 8);
const PROMPTS_PER_ROUND = 40;
const STREAM_PIECES = 20_000;

const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[
    Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))
  ];
};

const sentence =
  "The quarterly report covers revenue, churn and hiring across every region we serve. ";
const prompt = (
  sentence.repeat(44) +
  "Contact jane.doe@example.com or (555) 234-5678 about invoice 4111 1111 1111 1111."
).slice(0, 4096);

const chunk = (content) =>
  `data: ${JSON.stringify({ id: "c", object: "chat.completion.chunk", created: 1, model: "m", choices: [{ index: 0, delta: { content }, finish_reason: null }] })}\n\n`;
const streamBody = (() => {
  const words = [
    "alpha ",
    "beta ",
    "gamma ",
    "delta ",
    "call ",
    "555-",
    "234-",
    "5678 ",
  ];
  let body = "";
  for (let i = 0; i < STREAM_PIECES; i++)
    body += chunk(words[i % words.length]);
  return body + "data: [DONE]\n\n";
})();

const upstream = createServer((req, res) => {
  let body = "";
  req.on("data", (piece) => (body += piece));
  req.on("end", () => {
    const { stream } = JSON.parse(body);
    if (stream) {
      res.writeHead(200, { "Content-Type": "text/event-stream" });
      res.end(streamBody);
      return;
    }
    res.writeHead(200, { "Content-Type": "application/json" });
    res.end(
      JSON.stringify({
        id: "c",
        object: "chat.completion",
        created: 1,
        model: "m",
        choices: [
          {
            index: 0,
            message: { role: "assistant", content: "Noted." },
            finish_reason: "stop",
          },
        ],
        usage: { prompt_tokens: 1000, completion_tokens: 2 },
      }),
    );
  });
});
await new Promise((resolve) => upstream.listen(0, "127.0.0.1", resolve));
const upstreamUrl = `http://127.0.0.1:${upstream.address().port}/v1`;

const data = mkdtempSync(join(tmpdir(), "dlp-bench-"));
const keyFor = (tenant) =>
  execFileSync(
    binary,
    ["key", "create", "--data", data, "--tenant", tenant, "--email", "a@b.c"],
    {
      encoding: "utf8",
    },
  )
    .trim()
    .split("\n")
    .at(-1);
const keys = { on: keyFor("dlp-on"), off: keyFor("dlp-off") };
const gateway = spawn(
  binary,
  ["serve", "--listen", "127.0.0.1:0", "--data", data],
  {
    env: { ...process.env, ZENLARK_UPSTREAM_URL: upstreamUrl },
    stdio: ["ignore", "pipe", "ignore"],
  },
);
const base = await new Promise((resolve, reject) => {
  const lines = createInterface({ input: gateway.stdout });
  lines.on("line", (line) => {
    const found = /listening on (http:\/\/\S+)/.exec(line);
    if (found) resolve(found[1]);
  });
  gateway.on("exit", (code) => reject(new Error(`gateway exited ${code}`)));
});

const agent = new Agent({ keepAlive: true, maxSockets: 1 });
function call(method, path, key, body) {
  return new Promise((resolve, reject) => {
    const url = new URL(base + path);
    const req = httpRequest(
      {
        host: url.hostname,
        port: url.port,
        path: url.pathname,
        method,
        agent,
        headers: {
          Authorization: `Bearer ${key}`,
          "Content-Type": "application/json",
        },
      },
      (res) => {
        let text = "";
        res.on("data", (piece) => (text += piece));
        res.on("end", () => resolve({ status: res.statusCode, text }));
      },
    );
    req.on("error", reject);
    req.end(body ? JSON.stringify(body) : undefined);
  });
}

const policy = JSON.stringify({ action: "redact", disabledRules: [] });
for (const [tenant, enabled] of [
  ["on", 1],
  ["off", 0],
]) {
  const reply = await call("PUT", "/tenants/current", keys[tenant], {
    dlp_enabled: enabled,
    dlp_policy: policy,
  });
  if (reply.status !== 200)
    throw new Error(`tenant update: ${reply.status} ${reply.text}`);
}

const chat = (tenant, stream) =>
  call("POST", "/v1/chat/completions", keys[tenant], {
    model: "bench-model",
    stream,
    messages: [{ role: "user", content: stream ? "go" : prompt }],
  });

for (const tenant of ["on", "off"]) {
  const reply = await chat(tenant, false);
  if (reply.status !== 200)
    throw new Error(`chat: ${reply.status} ${reply.text}`);
}

const prompts = { on: [], off: [] };
const pieces = { on: [], off: [] };
for (let round = 0; round < ROUNDS; round++) {
  for (const tenant of round % 2 ? ["off", "on"] : ["on", "off"]) {
    for (let i = 0; i < PROMPTS_PER_ROUND; i++) {
      const started = performance.now();
      await chat(tenant, false);
      prompts[tenant].push(performance.now() - started);
    }
    const started = performance.now();
    const reply = await chat(tenant, true);
    pieces[tenant].push(((performance.now() - started) * 1000) / STREAM_PIECES);
    if (tenant === "on" && !reply.text.includes("[REDACTED:phone]"))
      throw new Error("the streamed reply was not screened");
  }
}

const report = (name, unit, values) => {
  const on = percentile(values.on, 50);
  const off = percentile(values.off, 50);
  console.log(
    `${name}: DLP on p50 ${on.toFixed(3)} ${unit}, off ${off.toFixed(3)} ${unit}, ` +
      `added ${(on - off).toFixed(3)} ${unit}, ratio ${(on / off).toFixed(2)}×`,
  );
};
report("4 KB prompt (request latency)", "ms", prompts);
report(
  `streamed reply of ${STREAM_PIECES} pieces (time per piece)`,
  "µs",
  pieces,
);

gateway.kill("SIGTERM");
upstream.close();
agent.destroy();
rmSync(data, { recursive: true, force: true });
