// Round trip of a tools/call to server-everything's "echo": through the real
// host bridge with the interface's own client, against the official MCP SDK
// driving the same server from Node directly. Both in one run.
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { join } from "node:path";
import { it } from "vitest";
import { startHostWindow } from "../../ui/e2e/harness/host-window";
import { repoRoot } from "../../ui/e2e/harness/processes";
import { pageBundle } from "../../ui/e2e/connectors/page-bundle";

const CALLS = Number(process.env.MCP_BENCH_CALLS ?? 500);
const WARMUP = 50;
const server = join(
  repoRoot,
  "node_modules/@modelcontextprotocol/server-everything/dist/index.js",
);
const args = { message: "benchmark" };

// The web view rounds performance.now() to whole milliseconds, so the mean
// (total time over the number of calls) is given beside median and p95.
function stats(times: number[]) {
  const sorted = [...times].sort((a, b) => a - b);
  const at = (q: number) =>
    sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  const mean = times.reduce((a, b) => a + b, 0) / times.length;
  return { median: at(0.5), p95: at(0.95), mean };
}

async function sdkTimes(): Promise<number[]> {
  const client = new Client({ name: "bench", version: "1.0.0" });
  await client.connect(
    new StdioClientTransport({ command: "node", args: [server] }),
  );
  try {
    const times: number[] = [];
    for (let i = 0; i < WARMUP + CALLS; i++) {
      const started = performance.now();
      await client.callTool({ name: "echo", arguments: args });
      if (i >= WARMUP) times.push(performance.now() - started);
    }
    return times;
  } finally {
    await client.close();
  }
}

async function hostTimes(): Promise<
  { calls: number[]; noop: number[] } | string
> {
  const host = await startHostWindow();
  try {
    await host.execute(await pageBundle());
    return await host.executeAsync<
      { calls: number[]; noop: number[] } | string
    >(
      `const done = arguments[arguments.length - 1];
       const s = window.__connectorsE2E.scenarios;
       (async () => {
         await s.setup([{ id: "bench", name: "Bench", command: "node " + arguments[0] }]);
         await s.start("bench");
         await s.timeCalls("bench__echo", arguments[1], ${WARMUP});
         const calls = await s.timeCalls("bench__echo", arguments[1], ${CALLS});
         // A request the host refuses at once: the bridge's own round trip.
         const noop = [];
         for (let i = 0; i < ${CALLS}; i++) {
           const started = performance.now();
           await window.__ZENLARK_BRIDGE__.invoke("plugin:shell|stdin_write", { pid: 2147483646, buffer: "" }).catch(() => null);
           noop.push(performance.now() - started);
         }
         return { calls, noop };
       })().then(done, (e) => done(String((e && e.message) || JSON.stringify(e))));`,
      [server, args],
    );
  } finally {
    await host.close();
  }
}

it("MCP tools/call round trip", async () => {
  const sdk = stats(await sdkTimes());
  let host:
    | { calls: ReturnType<typeof stats>; noop: ReturnType<typeof stats> }
    | string;
  try {
    const times = await hostTimes();
    host =
      typeof times === "string"
        ? `failed: ${times}`
        : { calls: stats(times.calls), noop: stats(times.noop) };
  } catch (error) {
    host = `failed: ${(error as Error).message.split("\n")[0]}`;
  }
  const fmt = (s: ReturnType<typeof stats>) =>
    `median ${s.median.toFixed(3)} ms, p95 ${s.p95.toFixed(3)} ms, mean ${s.mean.toFixed(3)} ms`;
  const lines = [
    `MCP echo round trip, ${CALLS} calls after ${WARMUP} warm-up`,
    `  official SDK from Node:     ${fmt(sdk)}`,
  ];
  if (typeof host === "string") {
    lines.push(`  host bridge (interface):    ${host}`);
  } else {
    lines.push(
      `  host bridge (interface):    ${fmt(host.calls)}`,
      `  bridge request alone:       ${fmt(host.noop)}`,
      `  ratio host/SDK:             median ${(host.calls.median / sdk.median).toFixed(2)}x, ` +
        `p95 ${(host.calls.p95 / sdk.p95).toFixed(2)}x, mean ${(host.calls.mean / sdk.mean).toFixed(2)}x`,
    );
  }
  console.log(lines.join("\n"));
});
