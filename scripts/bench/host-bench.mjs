// Host benchmarks, in one run on this machine under Xvfb, in interleaved rounds
// (the bare window, then each host binary, in every round):
//   - launch to the document's first contentful paint: each host against a bare
//     WebKitGTK window that loads a one-line page from a custom scheme (ratio),
//     split at the navigation's start into the program's own start-up (process,
//     GTK, web context, web process, until the document's request goes out) and
//     the document's part (navigation start to first contentful paint);
//   - idle memory of each program with its web and network processes;
//   - the size of the executable and of the embedded (compressed) document;
//   - a no-op bridge round trip, timed over batches of 1,000 calls in a row
//     (the web view's clock has 1 ms steps, so single calls cannot be timed).
// Every program is started the same way (a WebDriver session), so the driver's
// own overhead is in every figure. Giving a second host binary (say, the build
// before a change) measures both in the same rounds.
// Usage: node scripts/bench/host-bench.mjs <bare window binary> <host binary>...
import { execFileSync, spawn } from "node:child_process";
import {
  mkdtempSync,
  readFileSync,
  readdirSync,
  rmSync,
  statSync,
} from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { brotliCompressSync, constants } from "node:zlib";
import { fileURLToPath } from "node:url";

const repo = fileURLToPath(new URL("../..", import.meta.url));
const bareBinary = process.argv[2] ?? join(repo, ".tmp/host-bare-window");
const hostBinaries = process.argv.slice(3);
if (hostBinaries.length === 0)
  hostBinaries.push(join(repo, "build/host/zenlark"));
const runs = Number(process.env.BENCH_RUNS ?? 5);
const BATCHES = 5;
const BATCH_CALLS = 1000;
const children = [];

process.on("exit", () => {
  for (const child of children) {
    try {
      process.kill(-child.pid, "SIGKILL");
    } catch {
      // already gone
    }
  }
});

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function start(command, args, env = process.env) {
  const child = spawn(command, args, {
    env,
    detached: true,
    stdio: ["ignore", "pipe", "pipe"],
  });
  children.push(child);
  return child;
}

function freePort() {
  return new Promise((resolve) => {
    const server = createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function startXvfb() {
  const xvfb = start("Xvfb", [
    "-displayfd",
    "1",
    "-screen",
    "0",
    "1920x1080x24",
    "-nolisten",
    "tcp",
  ]);
  const number = await new Promise((resolve) =>
    xvfb.stdout.once("data", (d) => resolve(String(d).trim())),
  );
  return `:${number}`;
}

async function webdriver(base, method, path, body) {
  const response = await fetch(base + path, {
    method,
    headers:
      body === undefined ? undefined : { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const reply = await response.json();
  if (!response.ok)
    throw new Error(`${method} ${path}: ${JSON.stringify(reply.value)}`);
  return reply.value;
}

function descendants(pid) {
  const parents = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      parents.set(Number(entry), ppid);
    } catch {
      // exited meanwhile
    }
  }
  const found = [];
  const queue = [pid];
  while (queue.length) {
    const current = queue.shift();
    for (const [child, parent] of parents) {
      if (parent === current) {
        found.push(child);
        queue.push(child);
      }
    }
  }
  return found;
}

function memory(pid) {
  try {
    const status = readFileSync(`/proc/${pid}/status`, "utf8");
    const field = (name) =>
      Number(status.match(new RegExp(`${name}:\\s+(\\d+)`))?.[1] ?? 0) / 1024;
    const name = status.match(/Name:\s+(\S+)/)?.[1] ?? "?";
    return { name, peakMb: field("VmHWM"), rssMb: field("VmRSS") };
  } catch {
    return null;
  }
}

// One launch: ms from the session request to the first contentful paint, that
// span split at the navigation's start, memory after settling to idle and, for
// a host, per-call times of batches of no-op bridge calls.
async function launch(display, binary, args, { roundTrip } = {}) {
  const port = await freePort();
  const dataDir = mkdtempSync(join(tmpdir(), "zenlark-bench-"));
  const env = {
    ...process.env,
    DISPLAY: display,
    WEBKIT_DISABLE_COMPOSITING_MODE: "1",
    ZENLARK_DATA_DIR: dataDir,
    // Keeps the driver and both programs from autolaunching a session bus (and an
    // accessibility bus) that would outlive the run. The accessibility bridge
    // reads an empty address as unset, so it is switched off too, as the host
    // itself does; otherwise only the bare window pays for launching one.
    DBUS_SESSION_BUS_ADDRESS: "",
    NO_AT_BRIDGE: "1",
  };
  const driver = start("WebKitWebDriver", [`--port=${port}`], env);
  const base = `http://127.0.0.1:${port}`;
  for (;;) {
    try {
      if ((await webdriver(base, "GET", "/status")).ready) break;
    } catch {
      await sleep(50);
    }
  }
  const started = Date.now();
  const { sessionId } = await webdriver(base, "POST", "/session", {
    capabilities: {
      alwaysMatch: { "webkitgtk:browserOptions": { binary, args } },
    },
  });
  const session = `/session/${sessionId}`;
  let paint = null;
  while (paint === null) {
    paint = await webdriver(base, "POST", `${session}/execute/sync`, {
      script: `const entry = performance.getEntriesByName("first-contentful-paint")[0];
               return entry ? performance.timeOrigin + entry.startTime : null;`,
      args: [],
    });
    if (paint === null) await sleep(20);
  }
  const navigationStart = await webdriver(
    base,
    "POST",
    `${session}/execute/sync`,
    { script: "return performance.timeOrigin;", args: [] },
  );
  const result = {
    launchMs: paint - started,
    startupMs: navigationStart - started,
    documentMs: paint - navigationStart,
  };
  const [program] = descendants(driver.pid);
  await sleep(3000); // settle to idle
  result.memory = [program, ...descendants(program)]
    .map(memory)
    .filter(Boolean);
  if (roundTrip) {
    result.perCallMs = await webdriver(
      base,
      "POST",
      `${session}/execute/async`,
      {
        script: `const done = arguments[0];
               (async () => {
                 const { invoke } = window.__ZENLARK_BRIDGE__;
                 for (let i = 0; i < 100; i++) await invoke("plugin:app|name");
                 const perCall = [];
                 for (let batch = 0; batch < ${BATCHES}; batch++) {
                   const start = performance.now();
                   for (let i = 0; i < ${BATCH_CALLS}; i++) await invoke("plugin:app|name");
                   perCall.push((performance.now() - start) / ${BATCH_CALLS});
                 }
                 done(perCall);
               })();`,
        args: [],
      },
    );
  }
  await webdriver(base, "DELETE", session).catch(() => {});
  process.kill(-driver.pid, "SIGKILL");
  rmSync(dataDir, { recursive: true, force: true });
  return result;
}

const median = (values) =>
  [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const display = await startXvfb();
await launch(display, bareBinary, []); // warm the file cache for every program
for (const binary of hostBinaries)
  await launch(display, binary, ["--automation"]);
const bare = [];
const hosts = hostBinaries.map(() => []);
for (let i = 0; i < runs; i++) {
  bare.push(await launch(display, bareBinary, []));
  for (const [index, binary] of hostBinaries.entries())
    hosts[index].push(
      await launch(display, binary, ["--automation"], { roundTrip: true }),
    );
}

const dist = join(repo, "ui/dist");
let compressed = 0;
let original = 0;
const walk = (dir) => {
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) walk(path);
    else {
      const bytes = readFileSync(path);
      original += bytes.length;
      compressed += brotliCompressSync(bytes, {
        params: { [constants.BROTLI_PARAM_QUALITY]: 11 },
      }).length;
    }
  }
};
walk(dist);

const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;
const ms = (value) => `${value.toFixed(0)} ms`;
const totalMb = (launch) =>
  launch.memory.reduce((sum, entry) => sum + entry.rssMb, 0);
const summary = (launches) => ({
  launch: median(launches.map((l) => l.launchMs)),
  startup: median(launches.map((l) => l.startupMs)),
  document: median(launches.map((l) => l.documentMs)),
  memory: median(launches.map(totalMb)),
});
const bareSummary = summary(bare);
const programs = [
  ["bare WebKitGTK window", bare, bareSummary],
  ...hostBinaries.map((binary, index) => [
    binary,
    hosts[index],
    summary(hosts[index]),
  ]),
];
console.log(
  `launch to first contentful paint, medians of ${runs} interleaved rounds ` +
    "(= start-up to navigation start + document to first paint):",
);
for (const [name, launches, figures] of programs) {
  console.log(
    `  ${name}\n    ${ms(figures.launch)} = ${ms(figures.startup)} + ${ms(figures.document)}` +
      `   (${launches.map((l) => l.launchMs.toFixed(0)).join(", ")})` +
      (launches === bare
        ? ""
        : `, ${(figures.launch / bareSummary.launch).toFixed(2)}x the bare window` +
          ` (start-up ${(figures.startup / bareSummary.startup).toFixed(2)}x)`),
  );
}
console.log(
  "memory with the WebKit processes after 3 s idle (median total; the last round's processes):",
);
for (const [name, launches, figures] of programs) {
  console.log(
    `  ${name}: ${figures.memory.toFixed(1)} MB` +
      (launches === bare
        ? ""
        : `, ${(figures.memory / bareSummary.memory).toFixed(2)}x the bare window`),
  );
  for (const entry of launches.at(-1).memory)
    console.log(
      `    ${entry.name.padEnd(22)} peak ${entry.peakMb.toFixed(1)} MB   now ${entry.rssMb.toFixed(1)} MB`,
    );
}
for (const binary of hostBinaries) {
  const strippedPath = join(tmpdir(), `zenlark-stripped-${process.pid}`);
  execFileSync("strip", ["-o", strippedPath, binary]);
  const stripped = statSync(strippedPath).size;
  rmSync(strippedPath);
  console.log(
    `executable ${binary}: ${kb(statSync(binary).size)} (stripped ${kb(stripped)})`,
  );
}
console.log(`document ${kb(original)} -> ${kb(compressed)} Brotli`);
for (const [index, binary] of hostBinaries.entries()) {
  const perCall = hosts[index]
    .flatMap((l) => l.perCallMs)
    .sort((a, b) => a - b);
  console.log(
    `no-op bridge round trip (plugin:app|name), ${binary}: ${perCall.length} batches of ` +
      `${BATCH_CALLS} calls, per call median ${perCall[Math.floor(perCall.length / 2)].toFixed(3)} ms, ` +
      `best ${perCall[0].toFixed(3)} ms, worst ${perCall.at(-1).toFixed(3)} ms`,
  );
}
process.exit(0);
