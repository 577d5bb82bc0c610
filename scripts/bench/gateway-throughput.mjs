// Chat throughput side by side, in one run, with wrk:
//  1. 16 connections, POST /v1/chat/completions non-streamed and streamed
//     (50 pieces), straight to a fast upstream, through zenlark-gateway and
//     through the Portkey gateway (npm, installed into a temporary folder), in
//     interleaved rounds; ratios against Portkey and against the upstream.
//  2. p50 at one connection, direct and through each gateway.
//  3. zenlark-gateway's req/s over six rounds while 10,000 usage events are
//     added to the tenant's month before each of rounds 2–6, against a second
//     zenlark-gateway that gets no added events, measured in the same rounds.
// Usage: node gateway-throughput.mjs <zenlark-gateway binary>
import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import {
  median,
  parseWrk,
  startUpstream,
  waitForLine,
} from "./bench-support.mjs";

const binary = process.argv[2];
const ROUNDS = Number(process.env.ROUNDS ?? 3);
const SECONDS = Number(process.env.SECONDS_PER_RUN ?? 5);
const PIECES = 50;
const PORTKEY_VERSION = "1.15.2";

const work = mkdtempSync(join(tmpdir(), "gateway-throughput-"));
const children = [];
const cleanUp = () => {
  for (const child of children) child.kill("SIGTERM");
  rmSync(work, { recursive: true, force: true });
};
process.on("exit", cleanUp);
process.on("SIGINT", () => process.exit(130));

const upstream = await startUpstream(work, PIECES);
children.push(upstream.child);
const upstreamBase = upstream.base;

async function startZenlark(name = "zenlark") {
  const data = join(work, name);
  execFileSync("mkdir", ["-p", data]);
  writeFileSync(join(data, "settings.json"), "{}");
  const key = execFileSync(binary, ["key", "create", "--data", data])
    .toString()
    .trim()
    .split("\n")
    .pop();
  const child = spawn(
    binary,
    ["serve", "--listen", "127.0.0.1:0", "--data", data],
    {
      env: { ...process.env, ZENLARK_UPSTREAM_URL: upstreamBase },
      stdio: ["ignore", "pipe", "ignore"], // the access log would cost more than we measure
    },
  );
  children.push(child);
  const [, url] = await waitForLine(child, /listening on (http:\/\/\S+)/);
  return {
    url: `${url}/v1/chat/completions`,
    headers: [`Authorization: Bearer ${key}`],
    data,
  };
}

async function startPortkey() {
  const prefix = join(work, "portkey");
  execFileSync(
    "npm",
    [
      "install",
      "--prefix",
      prefix,
      "--no-audit",
      "--no-fund",
      "--loglevel=error",
      `@portkey-ai/gateway@${PORTKEY_VERSION}`,
    ],
    { stdio: "inherit" },
  );
  const entry = join(
    prefix,
    "node_modules/@portkey-ai/gateway/build/start-server.js",
  );
  if (!existsSync(entry))
    throw new Error(`Portkey's server is not at ${entry}`);
  const port = upstream.port + 1;
  const child = spawn("node", [entry, `--port=${port}`, "--headless"], {
    stdio: ["ignore", "pipe", "ignore"],
  });
  children.push(child);
  for (let attempt = 0; attempt < 100; attempt++) {
    try {
      await fetch(`http://127.0.0.1:${port}/`);
      break;
    } catch {
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
  return {
    url: `http://127.0.0.1:${port}/v1/chat/completions`,
    headers: [
      "Authorization: Bearer unused",
      "x-portkey-provider: openai",
      `x-portkey-custom-host: ${upstreamBase}`,
    ],
  };
}

const bodies = {
  json: JSON.stringify({
    model: "m",
    messages: [{ role: "user", content: "hi" }],
  }),
  sse: JSON.stringify({
    model: "m",
    stream: true,
    messages: [{ role: "user", content: "hi" }],
  }),
};
for (const [mode, body] of Object.entries(bodies))
  writeFileSync(
    join(work, `${mode}.lua`),
    `wrk.method = "POST"\nwrk.body = '${body}'\nwrk.headers["Content-Type"] = "application/json"\n`,
  );

function wrk(target, mode, connections) {
  const args = [
    "-t",
    connections > 1 ? "2" : "1",
    "-c",
    String(connections),
    "-d",
    `${SECONDS}s`,
    "--latency",
    "-s",
    join(work, `${mode}.lua`),
  ];
  for (const header of target.headers) args.push("-H", header);
  return parseWrk(
    execFileSync("wrk", [...args, target.url], { encoding: "utf8" }),
  );
}

const targets = {
  direct: { url: `${upstreamBase}/chat/completions`, headers: [] },
  zenlark: await startZenlark(),
  portkey: await startPortkey(),
};

// Warm-up, then interleaved rounds so that the machine's noise falls on all.
for (const target of Object.values(targets)) wrk({ ...target }, "json", 4);
const loaded = { json: {}, sse: {} };
for (let round = 0; round < ROUNDS; round++)
  for (const mode of ["json", "sse"])
    for (const [name, target] of Object.entries(targets)) {
      const result = wrk(target, mode, 16);
      (loaded[mode][name] ??= []).push(result);
      if (result.failed)
        console.log(
          `  (${name} ${mode}: ${result.failed} failed replies in round ${round + 1})`,
        );
    }
const single = {};
for (let round = 0; round < ROUNDS; round++)
  for (const [name, target] of Object.entries(targets))
    (single[name] ??= []).push(wrk(target, "json", 1).p50);

const fmt = (n, digits = 0) =>
  n.toLocaleString("en-US", {
    maximumFractionDigits: digits,
    minimumFractionDigits: digits,
  });
console.log(
  `\n16 connections, ${SECONDS} s per run, median of ${ROUNDS} interleaved rounds`,
);
console.log(
  "| path | JSON req/s | JSON p50 | SSE (50 pieces) req/s | p50 at 1 connection |",
);
console.log("|---|---|---|---|---|");
// A rate counts only when (nearly) every reply succeeded: failures come back
// fast and would flatter whoever failed.
const rate = (mode, name) => {
  const runs = loaded[mode][name];
  const failed = runs.reduce((sum, r) => sum + r.failed, 0);
  const total = runs.reduce((sum, r) => sum + r.total, 0);
  return failed > total / 100 ? null : median(runs.map((r) => r.rps));
};
const cell = (mode, name) =>
  rate(mode, name) === null ? "replies failed" : fmt(rate(mode, name));
for (const name of Object.keys(targets)) {
  const json = loaded.json[name];
  console.log(
    `| ${name} | ${cell("json", name)} | ${fmt(median(json.map((r) => r.p50)), 2)} ms | ` +
      `${cell("sse", name)} | ${fmt(median(single[name]), 3)} ms |`,
  );
}
const ratio = (mode, a, b) =>
  rate(mode, a) === null || rate(mode, b) === null
    ? "n/a"
    : `${fmt(rate(mode, a) / rate(mode, b), 2)}×`;
console.log(
  `zenlark / portkey: JSON ${ratio("json", "zenlark", "portkey")}, SSE ${ratio("sse", "zenlark", "portkey")}`,
);
console.log(
  `zenlark / direct:  JSON ${ratio("json", "zenlark", "direct")}, SSE ${ratio("sse", "zenlark", "direct")}`,
);
console.log(
  `p50 added at 1 connection: zenlark ${fmt(median(single.zenlark) - median(single.direct), 3)} ms, ` +
    `portkey ${fmt(median(single.portkey) - median(single.direct), 3)} ms`,
);

// Flat as usage grows: the events are added as the relay would have written
// them, with the running monthly figure kept in step.
const db = join(targets.zenlark.data, "gateway.db");
const tenant = execFileSync("sqlite3", [db, "SELECT id FROM tenants LIMIT 1"], {
  encoding: "utf8",
}).trim();
const month = new Date().toISOString().slice(0, 7);
const grow = (count) =>
  execFileSync("sqlite3", [
    db,
    `PRAGMA busy_timeout = 10000; BEGIN;
     WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${count})
     INSERT INTO usage_events (tenant_id, model, provider, tokens_prompt, tokens_completion, estimated_cost, status, duration_ms, created_at)
     SELECT '${tenant}', 'm', 'default', 5, 1, 0, 200, 1, '${month}-01T00:00:01.000Z' FROM n;
     UPDATE monthly_spend SET request_count = request_count + ${count} WHERE tenant_id = '${tenant}' AND month = '${month}';
     COMMIT;`,
  ]);
// The machine's load drifts over a minute; the second Gateway, measured in
// the same rounds, shows how much of a change is the machine's.
const baseline = await startZenlark("zenlark-baseline");
const growth = [];
const beside = [];
for (let round = 0; round < 6; round++) {
  if (round > 0) grow(10_000);
  growth.push(wrk(targets.zenlark, "json", 16).rps);
  beside.push(wrk(baseline, "json", 16).rps);
}
console.log(
  `\nzenlark JSON req/s, rounds 1–6 with 10,000 more usage events before each of 2–6:`,
);
console.log(
  `  ${growth.map((r) => fmt(r)).join(", ")}; round 6 / round 1 = ${fmt(growth[5] / growth[0], 2)}`,
);
console.log(
  `  beside a Gateway without added events: ${beside.map((r) => fmt(r)).join(", ")}; ` +
    `round 6 / round 1 against it = ${fmt(growth[5] / beside[5] / (growth[0] / beside[0]), 2)}`,
);
process.exit(0);
