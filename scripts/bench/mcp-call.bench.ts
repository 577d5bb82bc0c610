// Round trip of a tools/call to server-everything's "echo": through the real
// host bridge with the interface's own client, against the official MCP SDK
// driving the same server from Node directly. Both in one run.
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { join } from "node:path";
import { it } from "vitest";
import {
  startHostWindow,
  type HostWindow,
} from "../../ui/e2e/harness/host-window";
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

const ROUNDS = 10;

/** Runs `script` (an async function body) in the page and returns its value. */
async function inPage<T>(
  host: HostWindow,
  script: string,
  args: unknown[] = [],
): Promise<T> {
  const reply = await host.executeAsync<{ value?: T; error?: string }>(
    `const done = arguments[arguments.length - 1];
     const args = arguments[0];
     const s = window.__connectorsE2E.scenarios;
     (async () => { ${script} })().then(
       (value) => done({ value }),
       (e) => done({ error: String((e && e.message) || JSON.stringify(e)) }));`,
    [args],
  );
  if (reply.error !== undefined) throw new Error(reply.error);
  return reply.value as T;
}

// The machine is shared, so the two sides run in alternating rounds and see
// the same load; each round's calls are timed inside their own process.
async function measure() {
  const client = new Client({ name: "bench", version: "1.0.0" });
  await client.connect(
    new StdioClientTransport({ command: "node", args: [server] }),
  );
  const host = await startHostWindow();
  try {
    await host.execute(await pageBundle());
    await inPage(
      host,
      `await s.setup([{ id: "bench", name: "Bench", command: "node " + args[0] }]);
       await s.start("bench");`,
      [server],
    );
    const sdkRound = async (count: number) => {
      const times: number[] = [];
      for (let i = 0; i < count; i++) {
        const started = performance.now();
        await client.callTool({ name: "echo", arguments: args });
        times.push(performance.now() - started);
      }
      return times;
    };
    const hostRound = (count: number) =>
      inPage<number[]>(
        host,
        `return s.timeCalls("bench__echo", args[0], args[1]);`,
        [args, count],
      );
    // A request the host refuses at once: the bridge's own round trip.
    const noopRound = (count: number) =>
      inPage<number[]>(
        host,
        `const times = [];
         for (let i = 0; i < args[0]; i++) {
           const started = performance.now();
           await window.__ZENLARK_BRIDGE__
             .invoke("plugin:shell|stdin_write", { pid: 2147483646, buffer: "" })
             .catch(() => null);
           times.push(performance.now() - started);
         }
         return times;`,
        [count],
      );

    await sdkRound(WARMUP);
    await hostRound(WARMUP);
    const sdk: number[] = [];
    const bridge: number[] = [];
    const noop: number[] = [];
    const perRound = Math.ceil(CALLS / ROUNDS);
    for (let round = 0; round < ROUNDS; round++) {
      sdk.push(...(await sdkRound(perRound)));
      bridge.push(...(await hostRound(perRound)));
      noop.push(...(await noopRound(perRound)));
    }
    return { sdk: stats(sdk), host: stats(bridge), noop: stats(noop) };
  } finally {
    await client.close();
    await host.close();
  }
}

it("MCP tools/call round trip", async () => {
  const { sdk, host, noop } = await measure();
  const fmt = (s: ReturnType<typeof stats>) =>
    `median ${s.median.toFixed(3)} ms, p95 ${s.p95.toFixed(3)} ms, mean ${s.mean.toFixed(3)} ms`;
  console.log(
    [
      `MCP echo round trip, ${CALLS} calls in ${ROUNDS} alternating rounds after ${WARMUP} warm-up`,
      `  official SDK from Node:     ${fmt(sdk)}`,
      `  host bridge (interface):    ${fmt(host)}`,
      `  bridge request alone:       ${fmt(noop)}`,
      `  ratio host/SDK:             median ${(host.median / sdk.median).toFixed(2)}x, ` +
        `p95 ${(host.p95 / sdk.p95).toFixed(2)}x, mean ${(host.mean / sdk.mean).toFixed(2)}x`,
    ].join("\n"),
  );
});
