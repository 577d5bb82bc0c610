#!/usr/bin/env node
// Streams a long Markdown reply into the real chat panel in Chromium and
// compares its cost with rendering the finished reply once.
//
//   node scripts/bench/chat-render.mjs [--tokens 20000] [--rate 200]
//
// Prints the longest frame and the scripting time of both runs and their
// ratio. Uses Debian's /usr/bin/chromium (or $ZENLARK_CHROMIUM).
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { extname, join } from "node:path";
import { fileURLToPath } from "node:url";

const repo = fileURLToPath(new URL("../..", import.meta.url));
const require = createRequire(join(repo, "ui/package.json"));
const { chromium } = require("playwright-core");

const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const TOKENS = arg("tokens", 20000);
const RATE = arg("rate", 200);

/** A reply of `count` pieces (about a token each): headings, lists, code, links, quotes. */
function makeReply(count) {
  const words =
    "the model writes a long answer about data pipelines caching retries and careful error handling".split(
      " ",
    );
  const pieces = [];
  let section = 0;
  const push = (text) => pieces.push(...text.match(/\s*\S+|\s+/g));
  while (pieces.length < count) {
    section++;
    push(
      `\n\n## Section ${section}: ${words[section % words.length]} notes\n\n`,
    );
    for (let p = 0; p < 2; p++) {
      const sentence = Array.from(
        { length: 40 },
        (_, i) => words[(i * 7 + section + p) % words.length],
      ).join(" ");
      push(
        `${sentence} with **bold** and \`inline code\` and a [link](https://example.com/${section}/${p}).\n\n`,
      );
    }
    for (let i = 1; i <= 5; i++)
      push(
        `- item ${i} of ${section}: ${words[(i + section) % words.length]} and *more*\n`,
      );
    push("\n1. first step\n2. second step\n3. third step\n\n");
    push(`> A quoted remark about section ${section}.\n\n`);
    const lang = ["ts", "python", "bash", "json"][section % 4];
    push(`\`\`\`${lang}\n`);
    for (let l = 0; l < 8; l++)
      push(`value_${l} = compute(${l}, "text ${section}")  # line ${l}\n`);
    push("```\n");
  }
  return pieces.slice(0, count);
}

const out = mkdtempSync(join(tmpdir(), "zenlark-bench-"));
execFileSync(
  "npx",
  [
    "vite",
    "build",
    "--config",
    join(repo, "scripts/bench/chat-render/vite.config.mjs"),
  ],
  {
    cwd: join(repo, "ui"),
    env: { ...process.env, BENCH_OUT: out },
    stdio: "inherit",
  },
);

const types = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
};
const server = createServer((req, res) => {
  const path = join(
    out,
    decodeURIComponent(new URL(req.url, "http://x").pathname),
  );
  try {
    const file = statSync(path).isDirectory() ? join(path, "index.html") : path;
    res.writeHead(200, {
      "Content-Type": types[extname(file)] ?? "application/octet-stream",
    });
    res.end(readFileSync(file));
  } catch {
    res.writeHead(404).end();
  }
});
await new Promise((r) => server.listen(0, "127.0.0.1", r));
const url = `http://127.0.0.1:${server.address().port}/`;

const browser = await chromium.launch({
  executablePath: process.env.ZENLARK_CHROMIUM ?? "/usr/bin/chromium",
  headless: true,
  args: [
    "--no-sandbox",
    "--disable-gpu",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
  ],
});
try {
  const page = await browser.newPage({
    viewport: { width: 1280, height: 800 },
  });
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable");
  const metrics = async () => {
    const { metrics } = await cdp.send("Performance.getMetrics");
    return Object.fromEntries(metrics.map((m) => [m.name, m.value * 1000]));
  };
  const measure = async (run) => {
    const before = await metrics();
    const result = await run();
    const after = await metrics();
    const delta = (k) => after[k] - before[k];
    return {
      ...result,
      scriptMs: delta("ScriptDuration"),
      layoutMs: delta("LayoutDuration"),
      styleMs: delta("RecalcStyleDuration"),
      taskMs: delta("TaskDuration"),
    };
  };

  await page.goto(url);
  await page.waitForFunction(() => "bench" in window);
  const pieces = makeReply(TOKENS);
  const text = pieces.join("");
  // Warm up code paths and load the code grammars before measuring.
  await page.evaluate((t) => window.bench.renderOnce(t), text);
  await page.waitForTimeout(500);

  const once = await measure(() =>
    page.evaluate((t) => window.bench.renderOnce(t), text),
  );
  const PROFILE = process.argv.includes("--profile");
  if (PROFILE) {
    await cdp.send("Profiler.enable");
    await cdp.send("Profiler.start");
  }
  const streamed = await measure(() =>
    page.evaluate(
      ([p, gap]) => window.bench.stream(p, gap),
      [pieces, 1000 / RATE],
    ),
  );
  if (PROFILE) {
    // Self time per function of the streamed run, to see where it goes.
    const { profile } = await cdp.send("Profiler.stop");
    const self = new Map();
    const dt = profile.timeDeltas;
    const byId = new Map(profile.nodes.map((n) => [n.id, n]));
    profile.samples.forEach((id, i) => {
      const { functionName, url, lineNumber, columnNumber } =
        byId.get(id).callFrame;
      const key = `${functionName || "(anonymous)"} ${url.split("/").pop()}:${lineNumber}:${columnNumber}`;
      self.set(key, (self.get(key) ?? 0) + (dt[i] ?? 0) / 1000);
    });
    for (const [key, ms] of [...self].sort((a, b) => b[1] - a[1]).slice(0, 25))
      console.log(ms.toFixed(1).padStart(9), key);
  }
  if (streamed.messageCount !== 2)
    throw new Error(
      "the turn ended with an error message; see the page's console",
    );
  if (streamed.finalLength !== text.length)
    throw new Error(
      `reply arrived incomplete: ${streamed.finalLength} of ${text.length}`,
    );

  const f = (n) => n.toFixed(1).padStart(9);
  console.log(
    `\nchat render bench: ${TOKENS} pieces (${text.length} characters) at ${RATE} pieces/s\n`,
  );
  console.log(
    "                      script ms  layout ms   style ms    task ms   longest frame ms",
  );
  console.log(
    `render once       ${f(once.scriptMs)}  ${f(once.layoutMs)}  ${f(once.styleMs)}  ${f(once.taskMs)}          (${once.wallMs.toFixed(1)} wall)`,
  );
  console.log(
    `streamed          ${f(streamed.scriptMs)}  ${f(streamed.layoutMs)}  ${f(streamed.styleMs)}  ${f(streamed.taskMs)}  ${f(streamed.longest)}  over ${streamed.count} frames, ${(streamed.wallMs / 1000).toFixed(1)} s`,
  );
  console.log(
    `frames: p99 ${streamed.p99.toFixed(1)} ms, ${streamed.over50} of ${streamed.count} over 50 ms`,
  );
  console.log(
    `per piece: ${(streamed.scriptMs / TOKENS).toFixed(3)} ms scripting, ${(streamed.taskMs / TOKENS).toFixed(3)} ms main thread`,
  );
  console.log(
    `\nstreamed / once: scripting ${(streamed.scriptMs / once.scriptMs).toFixed(1)}x, main thread ${(streamed.taskMs / once.taskMs).toFixed(1)}x`,
  );
  console.log(
    JSON.stringify({
      tokens: TOKENS,
      rate: RATE,
      characters: text.length,
      once,
      streamed: { ...streamed },
    }),
  );
} finally {
  await browser.close();
  server.close();
  rmSync(out, { recursive: true, force: true });
}
