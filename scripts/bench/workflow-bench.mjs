// Workflow engine benchmark. An upstream answers every completion after
// UPSTREAM_MS and notes how long it held each request (keyed by the step's
// skill prompt and the run's input). A 3-step parallel workflow runs RUNS
// times, one run at a time:
//  - wall time of POST /workflows/{id}/run, against one step's upstream time
//    (a fan-out that ran its steps one after another would take three);
//  - per step, the Gateway's own time: the step run's recorded duration
//    (started_at to completed_at) minus the upstream's time for its request.
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";

const binary = process.argv[2];
const UPSTREAM_MS = 200;
const RUNS = Number(process.env.RUNS ?? 30);
const STEPS = 3;

const held = new Map(); // "prompt|input" -> ms the upstream held the request
const upstream = createServer((req, res) => {
  const start = performance.now();
  let text = "";
  req.on("data", (piece) => (text += piece));
  req.on("end", () => {
    const body = JSON.parse(text);
    setTimeout(() => {
      const reply = JSON.stringify({
        id: "bench",
        object: "chat.completion",
        created: 1,
        model: body.model,
        choices: [{ index: 0, message: { role: "assistant", content: "ok" }, finish_reason: "stop" }],
        usage: { prompt_tokens: 10, completion_tokens: 2, total_tokens: 12 },
      });
      res.writeHead(200, { "Content-Type": "application/json" });
      res.end(reply, () => {
        const [system, user] = body.messages;
        held.set(`${system.content}|${user.content}`, performance.now() - start);
      });
    }, UPSTREAM_MS);
  });
});
await new Promise((resolve) => upstream.listen(0, "127.0.0.1", resolve));
const upstreamUrl = `http://127.0.0.1:${upstream.address().port}/v1`;

const dataDir = mkdtempSync(join(tmpdir(), "workflow-bench-"));
writeFileSync(join(dataDir, "settings.json"), "{}");
const key = execFileSync(binary, ["key", "create", "--data", dataDir]).toString().trim().split("\n").pop();
const gateway = spawn(binary, ["serve", "--listen", "127.0.0.1:0", "--data", dataDir], {
  env: { ...process.env, ZENLARK_UPSTREAM_URL: upstreamUrl, ZENLARK_RUN_MODEL: "bench" },
  stdio: ["ignore", "pipe", "ignore"],
});
const gatewayUrl = await new Promise((resolve) => {
  createInterface({ input: gateway.stdout }).on("line", (line) => {
    const match = line.match(/listening on (http:\/\/\S+)/);
    if (match) resolve(match[1]);
  });
});

async function call(method, path, body) {
  const reply = await fetch(gatewayUrl + path, {
    method,
    headers: { Authorization: `Bearer ${key}`, "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (reply.status >= 300) throw new Error(`${method} ${path}: ${reply.status} ${await reply.text()}`);
  return (await reply.json()).data;
}

const steps = [];
for (let i = 0; i < STEPS; i++) {
  const skill = await call("POST", "/skills", { name: `Step ${i}`, slug: `step-${i}`, systemPrompt: `prompt ${i}` });
  steps.push({ name: `Step ${i}`, skillId: skill.id });
}
const workflow = await call("POST", "/workflows", { slug: "fan-out", name: "Fan out", pattern: "parallel", steps });

const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
};
const ms = (value) => `${value.toFixed(1)} ms`;

const walls = [];
const overheads = [];
for (let run = -2; run < RUNS; run++) {
  const input = `run ${run}`;
  const start = performance.now();
  const reply = await call("POST", `/workflows/${workflow.id}/run`, { input });
  const wall = performance.now() - start;
  if (reply.status !== "success") throw new Error(`run failed: ${JSON.stringify(reply)}`);
  if (run < 0) continue; // warm-up
  walls.push(wall);
  const detail = await call("GET", `/workflows/${workflow.id}/runs/${reply.id}`);
  for (const step of detail.steps) {
    const recorded = Date.parse(step.completed_at) - Date.parse(step.started_at);
    overheads.push(recorded - held.get(`prompt ${step.position}|${input}`));
  }
}

console.log(`Parallel workflow, ${STEPS} steps, upstream answers after ${UPSTREAM_MS} ms, ${RUNS} runs`);
console.log(`  wall time per run:     p50 ${ms(percentile(walls, 50))}  p95 ${ms(percentile(walls, 95))}`);
console.log(`  ratio to one step:     ${(percentile(walls, 50) / UPSTREAM_MS).toFixed(2)} (sequential would be ${STEPS})`);
console.log(
  `  Gateway time per step: p50 ${ms(percentile(overheads, 50))}  p95 ${ms(percentile(overheads, 95))}` +
    "  (step run duration minus upstream time; timestamps have 1 ms steps)",
);

gateway.kill("SIGTERM");
await new Promise((resolve) => gateway.on("exit", resolve));
upstream.close();
rmSync(dataDir, { recursive: true, force: true });
