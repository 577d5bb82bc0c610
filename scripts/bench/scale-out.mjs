// Scale-out, in one run with wrk: requests per second of
//  - chat: POST /v1/chat/completions (non-streamed) against a fast upstream,
//  - records: a create, read, update, delete cycle of skills,
// on one Gateway with SQLite, one Gateway with PostgreSQL, and two Gateways
// sharing one PostgreSQL database (the load split evenly between them), in
// interleaved rounds; ratios against SQLite, and every failed request counted.
// Usage: node scale-out.mjs <zenlark-gateway binary> <postgresql server URL>
import { execFile, execFileSync, spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import {
  median,
  parseWrk,
  startUpstream,
  waitForLine,
} from "./bench-support.mjs";

const [binary, serverUrl] = process.argv.slice(2);
const ROUNDS = Number(process.env.ROUNDS ?? 3);
const SECONDS = Number(process.env.SECONDS_PER_RUN ?? 5);
const CONNECTIONS = 16;
const run = promisify(execFile);

const work = mkdtempSync(join(tmpdir(), "scale-out-"));
const children = [];
process.on("exit", () => {
  for (const child of children) child.kill("SIGTERM");
  rmSync(work, { recursive: true, force: true });
});
process.on("SIGINT", () => process.exit(130));

const upstream = await startUpstream(work, 1);
children.push(upstream.child);

// A database of its own on the server for each setup.
function database(name) {
  execFileSync("psql", [serverUrl, "-qc", `CREATE DATABASE ${name}`]);
  return serverUrl.replace(/\/[^/?]*(\?|$)/, `/${name}$1`);
}

async function startGateways(name, databaseUrl, count) {
  const data = join(work, name);
  mkdirSync(data);
  writeFileSync(join(data, "settings.json"), "{}");
  const where = databaseUrl ? ["--database", databaseUrl] : [];
  const key = execFileSync(binary, ["key", "create", "--data", data, ...where])
    .toString()
    .trim()
    .split("\n")
    .pop();
  const urls = [];
  for (let i = 0; i < count; i++) {
    const child = spawn(
      binary,
      ["serve", "--listen", "127.0.0.1:0", "--data", data, ...where],
      {
        env: { ...process.env, ZENLARK_UPSTREAM_URL: upstream.base },
        stdio: ["ignore", "pipe", "ignore"], // the access log would cost more than we measure
      },
    );
    children.push(child);
    urls.push((await waitForLine(child, /listening on (http:\/\/\S+)/))[1]);
  }
  return { urls, headers: [`Authorization: Bearer ${key}`] };
}

const chatBody = JSON.stringify({
  model: "gpt-x",
  messages: [{ role: "user", content: "hi" }],
});
writeFileSync(
  join(work, "chat.lua"),
  `wrk.method = "POST"\nwrk.body = '${chatBody}'\nwrk.headers["Content-Type"] = "application/json"\n`,
);
// Each skill goes create, read, update, delete, each step sent once the step
// before it has been answered (a connection takes whatever step is ready).
writeFileSync(
  join(work, "records.lua"),
  `local created, read, updated, made = {}, {}, {}, 0
math.randomseed(os.time() + math.floor(os.clock() * 1e6))
local prefix = tostring(math.random(1, 1e9))
-- wrk.format takes a request's headers instead of wrk.headers, which hold -H.
local function json()
  local headers = { ["Content-Type"] = "application/json" }
  for name, value in pairs(wrk.headers) do headers[name] = value end
  return headers
end
request = function()
  if #updated > 0 then
    return wrk.format("DELETE", "/skills/" .. table.remove(updated))
  elseif #read > 0 then
    return wrk.format("PUT", "/skills/" .. table.remove(read), json(), '{"name":"Bench 2"}')
  elseif #created > 0 then
    return wrk.format("GET", "/skills/" .. table.remove(created))
  end
  made = made + 1
  return wrk.format("POST", "/skills", json(),
    '{"name":"Bench","slug":"b-' .. prefix .. '-' .. made .. '"}')
end
response = function(status, headers, body)
  local id = body:match('"id":"([^"]+)"')
  if not id or status >= 300 then return end
  if status == 201 then table.insert(created, id)
  elseif body:find('"name":"Bench 2"', 1, true) then table.insert(updated, id)
  elseif body:find('"name":"Bench"', 1, true) then table.insert(read, id) end
end
`,
);

// The load of one measure, split evenly over the setup's Gateways at once.
async function measure(setup, mode) {
  const path = mode === "chat" ? "/v1/chat/completions" : "";
  const each = CONNECTIONS / setup.urls.length;
  const outs = await Promise.all(
    setup.urls.map((url) => {
      const args = [
        "-t",
        "2",
        "-c",
        String(each),
        "-d",
        `${SECONDS}s`,
        "--latency",
      ];
      args.push("-s", join(work, `${mode}.lua`));
      for (const header of setup.headers) args.push("-H", header);
      return run("wrk", [...args, url + path], { encoding: "utf8" });
    }),
  );
  const parts = outs.map(({ stdout }) => parseWrk(stdout));
  return {
    rps: parts.reduce((sum, part) => sum + part.rps, 0),
    failed: parts.reduce((sum, part) => sum + part.failed, 0),
    total: parts.reduce((sum, part) => sum + part.total, 0),
  };
}

const setups = {
  "SQLite, 1 Gateway": await startGateways("sqlite", null, 1),
  "PostgreSQL, 1 Gateway": await startGateways("pg1", database("scale_one"), 1),
  "PostgreSQL, 2 Gateways": await startGateways(
    "pg2",
    database("scale_two"),
    2,
  ),
};
const results = {};
for (let round = 0; round < ROUNDS; round++)
  for (const [name, setup] of Object.entries(setups))
    for (const mode of ["chat", "records"])
      ((results[name] ??= {})[mode] ??= []).push(await measure(setup, mode));

const fmt = (value) => value.toFixed(0);
const rps = (name, mode) => median(results[name][mode].map((r) => r.rps));
const failed = (name, mode) =>
  results[name][mode].reduce((sum, r) => sum + r.failed, 0);
const base = "SQLite, 1 Gateway";
console.log(
  `\n${CONNECTIONS} connections in all, ${SECONDS} s per run, median of ${ROUNDS} interleaved rounds`,
);
console.log(
  "| setup | chat req/s | vs SQLite | records req/s | vs SQLite | failed (chat, records) |",
);
console.log("|---|---|---|---|---|---|");
for (const name of Object.keys(setups))
  console.log(
    `| ${name} | ${fmt(rps(name, "chat"))} | ${(rps(name, "chat") / rps(base, "chat")).toFixed(2)}× | ` +
      `${fmt(rps(name, "records"))} | ${(rps(name, "records") / rps(base, "records")).toFixed(2)}× | ` +
      `${failed(name, "chat")}, ${failed(name, "records")} |`,
  );
process.exit(0);
