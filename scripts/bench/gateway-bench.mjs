// Gateway benchmarks, in one run:
//  1. SSE pass-through: per-piece latency from the upstream writing a piece to
//     the client reading it, through the Gateway and straight from the
//     upstream, in interleaved rounds; the difference is the Gateway's cost.
//  2. GET /tenants/current latency and the Gateway's resident memory while
//     up to 10,000 idle streams are open (as many as the open-file limit lets
//     one process relay: each stream holds a client and a provider socket).
//  3. Read and write requests per second with wrk (when installed).
// Usage: node gateway-bench.mjs <zenlark-gateway binary>
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer, request as httpRequest, Agent } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import { createInterface } from "node:readline";

const binary = process.argv[2];
const PIECES = 200;
const ROUNDS = 10;
const PIECE_GAP_MS = 3;
// This process holds both ends' sockets too, so the same limit applies here.
const OPEN_FILES = Number(process.env.OPEN_FILES ?? 20000);
const IDLE_STREAMS = Math.min(
  Number(process.env.IDLE_STREAMS ?? 10000),
  Math.floor((OPEN_FILES - 500) / 2),
);

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[
    Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))
  ];
};
const summary = (values) =>
  `p50 ${percentile(values, 50).toFixed(3)} ms, p95 ${percentile(values, 95).toFixed(3)} ms, ` +
  `p99 ${percentile(values, 99).toFixed(3)} ms (n=${values.length})`;

// Upstream: streams numbered pieces, stamping when each is written. "hold"
// streams send one piece and then stay open (idle) until closed.
const sentAt = new Map(); // round id -> [time per piece]
const held = new Set();
const upstream = createServer((req, res) => {
  let body = "";
  req.on("data", (chunk) => (body += chunk));
  req.on("end", async () => {
    const { model, messages } = JSON.parse(body);
    const mode = messages[0].content;
    res.writeHead(200, { "Content-Type": "text/event-stream" });
    const chunk = (content) =>
      `data: ${JSON.stringify({ id: "c", object: "chat.completion.chunk", created: 1, model, choices: [{ index: 0, delta: { content }, finish_reason: null }] })}\n\n`;
    if (mode === "hold") {
      res.write(chunk("held"));
      held.add(res);
      res.on("close", () => held.delete(res));
      return;
    }
    const stamps = [];
    sentAt.set(mode, stamps);
    for (let i = 0; i < PIECES; i++) {
      await sleep(PIECE_GAP_MS);
      stamps.push(performance.now());
      res.write(chunk(`${i} `));
    }
    res.end("data: [DONE]\n\n");
  });
});
await new Promise((resolve) => upstream.listen(0, "127.0.0.1", resolve));
const upstreamUrl = `http://127.0.0.1:${upstream.address().port}/v1`;

// Gateway on a free port with its own data folder.
const dataDir = mkdtempSync(join(tmpdir(), "gateway-bench-"));
// Every idle stream comes from this one address.
writeFileSync(
  join(dataDir, "settings.json"),
  JSON.stringify({ max_connections_per_client: 20000 }),
);
const key = execFileSync(binary, ["key", "create", "--data", dataDir])
  .toString()
  .trim()
  .split("\n")
  .pop();
const gateway = spawn(
  binary,
  ["serve", "--listen", "127.0.0.1:0", "--data", dataDir],
  {
    env: { ...process.env, ZENLARK_UPSTREAM_URL: upstreamUrl },
    stdio: ["ignore", "pipe", "ignore"], // the access log would cost more than we measure
  },
);
const gatewayUrl = await new Promise((resolve) => {
  createInterface({ input: gateway.stdout }).on("line", (line) => {
    const match = line.match(/listening on (http:\/\/\S+)/);
    if (match) resolve(match[1]);
  });
});

const agent = new Agent({ keepAlive: false, maxSockets: Infinity });

// Streams one completion; calls onPiece(index, time) as each piece arrives.
function stream(baseUrl, mode, onPiece, { keep } = {}) {
  return new Promise((resolve, reject) => {
    const url = new URL(`${baseUrl}/chat/completions`);
    const req = httpRequest(
      url,
      {
        method: "POST",
        agent,
        headers: {
          "Content-Type": "application/json",
          Authorization: `Bearer ${key}`,
        },
      },
      (res) => {
        let buffer = "";
        let index = 0;
        res.setEncoding("utf8");
        res.on("data", (text) => {
          const now = performance.now();
          buffer += text;
          let cut;
          while ((cut = buffer.indexOf("\n\n")) >= 0) {
            const event = buffer.slice(0, cut);
            buffer = buffer.slice(cut + 2);
            if (!event.startsWith("data: ") || event === "data: [DONE]")
              continue;
            if (onPiece) onPiece(index, now);
            index += 1;
            if (keep && index === 1) resolve(req);
          }
        });
        res.on("end", () => resolve(req));
        res.on("error", reject);
      },
    );
    req.on("error", reject);
    req.end(
      JSON.stringify({
        model: "bench",
        stream: true,
        messages: [{ role: "user", content: mode }],
      }),
    );
  });
}

async function round(baseUrl, id) {
  const received = [];
  await stream(baseUrl, id, (index, time) => (received[index] = time));
  const sent = sentAt.get(id);
  return received.map((time, index) => time - sent[index]);
}

// Warm up both paths, then interleave.
await round(upstreamUrl, "warm-direct");
await round(`${gatewayUrl}/v1`, "warm-gateway");
const direct = [];
const through = [];
for (let r = 0; r < ROUNDS; r++) {
  direct.push(...(await round(upstreamUrl, `direct-${r}`)));
  through.push(...(await round(`${gatewayUrl}/v1`, `gateway-${r}`)));
}
console.log("SSE per-piece latency");
console.log(`  direct to upstream:  ${summary(direct)}`);
console.log(`  through the Gateway: ${summary(through)}`);
console.log(
  `  added by the Gateway: p50 ${(percentile(through, 50) - percentile(direct, 50)).toFixed(3)} ms, ` +
    `p95 ${(percentile(through, 95) - percentile(direct, 95)).toFixed(3)} ms, ` +
    `p99 ${(percentile(through, 99) - percentile(direct, 99)).toFixed(3)} ms`,
);

async function tenantLatencies(count) {
  const times = [];
  for (let i = 0; i < count; i++) {
    const start = performance.now();
    await new Promise((resolve, reject) => {
      const req = httpRequest(
        `${gatewayUrl}/tenants/current`,
        { agent, headers: { Authorization: `Bearer ${key}` } },
        (res) => {
          res.resume();
          res.on("end", resolve);
        },
      );
      req.on("error", reject);
      req.end();
    });
    times.push(performance.now() - start);
  }
  return times;
}

const residentMiB = () =>
  Number(
    readFileSync(`/proc/${gateway.pid}/status`, "utf8").match(
      /VmRSS:\s+(\d+)/,
    )[1],
  ) / 1024;
const quiet = await tenantLatencies(300);
const quietResident = residentMiB();
const open = [];
for (let i = 0; i < IDLE_STREAMS; i += 50) {
  open.push(
    ...(await Promise.all(
      Array.from({ length: 50 }, () =>
        stream(`${gatewayUrl}/v1`, "hold", null, { keep: true }),
      ),
    )),
  );
}
console.log(
  `GET /tenants/current (${open.length} idle streams open, ${held.size} held upstream)`,
);
console.log(`  without streams: ${summary(quiet)}`);
console.log(`  with streams:    ${summary(await tenantLatencies(300))}`);
console.log(
  `  Gateway resident memory: ${quietResident.toFixed(0)} MiB without streams, ` +
    `${residentMiB().toFixed(0)} MiB with them`,
);
for (const req of open) req.destroy();
await sleep(300);

function wrk(args) {
  try {
    return execFileSync("wrk", args, { encoding: "utf8" });
  } catch (error) {
    return error.code === "ENOENT" ? null : String(error);
  }
}
const script = join(dataDir, "put.lua");
writeFileSync(
  script,
  `wrk.method = "PUT"\nwrk.body = '{"name": "bench"}'\nwrk.headers["Content-Type"] = "application/json"\nwrk.headers["Authorization"] = "Bearer ${key}"\n`,
);
const read = wrk([
  "-t2",
  "-c32",
  "-d5s",
  "-H",
  `Authorization: Bearer ${key}`,
  `${gatewayUrl}/tenants/current`,
]);
const write =
  read &&
  wrk(["-t2", "-c32", "-d5s", "-s", script, `${gatewayUrl}/tenants/current`]);
const rps = (text) => text?.match(/Requests\/sec:\s+([\d.]+)/)?.[1] ?? "n/a";
const latency = (text) => text?.match(/Latency\s+(\S+)/)?.[1] ?? "n/a";
if (read) {
  console.log("wrk, 2 threads, 32 connections, 5 s");
  console.log(
    `  GET /tenants/current: ${rps(read)} requests/s (mean latency ${latency(read)})`,
  );
  console.log(
    `  PUT /tenants/current: ${rps(write)} requests/s (mean latency ${latency(write)})`,
  );
} else {
  console.log(
    "wrk is not installed (apt-get install wrk): skipped requests per second",
  );
}

gateway.kill("SIGTERM");
upstream.closeAllConnections();
upstream.close();
rmSync(dataDir, { recursive: true, force: true });
process.exit(0);
