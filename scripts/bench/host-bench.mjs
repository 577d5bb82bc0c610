// Host benchmarks, in one run on this machine under Xvfb:
//   - launch to the document's first contentful paint: the host against a bare
//     WebKitGTK window that loads a one-line page from a custom scheme (ratio);
//   - peak and idle memory of the host and of its web process;
//   - the size of the executable and of the embedded (compressed) document;
//   - the median round trip of a no-op bridge command.
// Both programs are started the same way (a WebDriver session), so the driver's
// own overhead is in both figures.
// Usage: node scripts/bench/host-bench.mjs [host binary] [bare window binary]
import { execFileSync, spawn } from "node:child_process";
import {
  mkdtempSync,
  readFileSync,
  readdirSync,
  rmSync,
  statSync,
} from "node:fs";
import { createServer as createHttpServer } from "node:http";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { brotliCompressSync, constants } from "node:zlib";
import { fileURLToPath } from "node:url";

const repo = fileURLToPath(new URL("../..", import.meta.url));
const hostBinary = process.argv[2] ?? join(repo, "build/host/zenlark");
const bareBinary = process.argv[3] ?? join(repo, ".tmp/host-bare-window");
const runs = Number(process.env.BENCH_RUNS ?? 5);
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

// One launch: returns ms from the session request to the first contentful paint.
async function launch(
  display,
  binary,
  args,
  { measure, roundTrip, extraEnv } = {},
) {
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
    ...extraEnv,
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
  const result = { launchMs: paint - started };
  if (measure) {
    const [host] = descendants(driver.pid);
    await sleep(3000); // settle to idle
    result.memory = [host, ...descendants(host)].map(memory).filter(Boolean);
  }
  if (roundTrip) {
    result.roundTrip = await webdriver(
      base,
      "POST",
      `${session}/execute/async`,
      {
        script: `const done = arguments[0];
               (async () => {
                 const { invoke } = window.__ZENLARK_BRIDGE__;
                 for (let i = 0; i < 100; i++) await invoke("plugin:app|name");
                 const times = [];
                 const start = performance.now();
                 for (let i = 0; i < 1000; i++) {
                   const t = performance.now();
                   await invoke("plugin:app|name");
                   times.push(performance.now() - t);
                 }
                 const mean = (performance.now() - start) / 1000;
                 times.sort((a, b) => a - b);
                 done({ median: times[500], p95: times[950], mean });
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

// The same one-line page the bare window shows, served to the host as its
// "development server", separates the host's own cost from the document's.
const onePage = createHttpServer((_request, response) => {
  response.setHeader("Content-Type", "text/html");
  response.end("<!doctype html><p>Hello from a bare WebKitGTK window.</p>");
});
await new Promise((resolve) => onePage.listen(0, "127.0.0.1", resolve));
const onePageEnv = {
  ZENLARK_DEV_URL: `http://127.0.0.1:${onePage.address().port}/`,
};

const display = await startXvfb();
await launch(display, bareBinary, []); // warm the file cache for both
await launch(display, hostBinary, ["--automation"]);
const bare = [];
const host = [];
const hostOnePage = [];
for (let i = 0; i < runs; i++) {
  bare.push((await launch(display, bareBinary, [])).launchMs);
  host.push((await launch(display, hostBinary, ["--automation"])).launchMs);
  hostOnePage.push(
    (
      await launch(display, hostBinary, ["--automation"], {
        extraEnv: onePageEnv,
      })
    ).launchMs,
  );
}
const detail = await launch(display, hostBinary, ["--automation"], {
  measure: true,
  roundTrip: true,
});
const bareDetail = await launch(display, bareBinary, [], { measure: true });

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
console.log(`launch to first contentful paint (median of ${runs}):`);
console.log(
  `  bare WebKitGTK window  ${median(bare).toFixed(0)} ms   (${bare.map((v) => v.toFixed(0)).join(", ")})`,
);
console.log(
  `  zenlark host           ${median(host).toFixed(0)} ms   (${host.map((v) => v.toFixed(0)).join(", ")})`,
);
console.log(
  `  ratio                  ${(median(host) / median(bare)).toFixed(2)}x`,
);
console.log(
  `  host, one-line page    ${median(hostOnePage).toFixed(0)} ms   (${hostOnePage.map((v) => v.toFixed(0)).join(", ")}), ` +
    `${(median(hostOnePage) / median(bare)).toFixed(2)}x the bare window`,
);
for (const [label, entries] of [
  ["zenlark host", detail.memory],
  ["bare window", bareDetail.memory],
]) {
  console.log(
    `memory of the ${label} and its WebKit processes (after 3 s idle):`,
  );
  let idle = 0;
  for (const entry of entries) {
    idle += entry.rssMb;
    console.log(
      `  ${entry.name.padEnd(22)} peak ${entry.peakMb.toFixed(1)} MB   now ${entry.rssMb.toFixed(1)} MB`,
    );
  }
  console.log(`  total now              ${idle.toFixed(1)} MB`);
}
const strippedPath = join(tmpdir(), `zenlark-stripped-${process.pid}`);
execFileSync("strip", ["-o", strippedPath, hostBinary]);
const stripped = statSync(strippedPath).size;
rmSync(strippedPath);
console.log(
  `executable ${kb(statSync(hostBinary).size)} (stripped ${kb(stripped)})`,
);
console.log(`document ${kb(original)} -> ${kb(compressed)} Brotli`);
console.log(
  `no-op bridge round trip (plugin:app|name, 1000 calls): median ${detail.roundTrip.median.toFixed(2)} ms, ` +
    `p95 ${detail.roundTrip.p95.toFixed(2)} ms, mean ${detail.roundTrip.mean.toFixed(2)} ms`,
);
process.exit(0);
