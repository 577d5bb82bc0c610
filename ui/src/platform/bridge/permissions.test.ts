// The host's bridge contract is host/src/bridge/commands.json: every command
// the document may send, whether this platform implements it, and the shape of
// its arguments. A command the document sends that is missing there, or has no
// handler, fails at run time; so does an argument of the wrong shape.
import { existsSync, readFileSync, readdirSync, statSync } from "node:fs";
import { dirname, join } from "node:path";
import { afterEach, beforeEach, expect, test } from "vitest";
import type { ZenlarkBridge } from "./bridge";
import { secretDelete, secretGet, secretSet, secretStorage } from "./secrets";
import { kill, open, spawn, stdinWrite } from "./shell";
import { loadStore, storeRemove, storeSet } from "./store";
import { checkForUpdate } from "./updater";
import { closeWebview, createWebview, setWebviewPosition, setWebviewSize } from "./webview";
import { getCurrentWindow } from "./window";

interface Schema {
  type?: string | string[];
  properties?: Record<string, Schema>;
  required?: string[];
  items?: Schema;
  enum?: unknown[];
  additionalProperties?: boolean | Schema;
}

interface Contract {
  commands: Record<string, { implemented: boolean; args: Schema }>;
  events: Record<string, { awaited: boolean; payload: Schema }>;
}

// Found by walking up, so the test keeps working wherever ui/src puts it.
function repoRoot(): string {
  for (let dir = __dirname; dir !== dirname(dir); dir = dirname(dir)) {
    if (existsSync(join(dir, "host/src/bridge/commands.json"))) return dir;
  }
  throw new Error("host/src/bridge/commands.json not found above " + __dirname);
}

const root = repoRoot();
const uiSrc = join(root, "ui/src");
const contract = JSON.parse(
  readFileSync(join(root, "host/src/bridge/commands.json"), "utf8"),
) as Contract;

function sourceFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return name === "testing" ? [] : sourceFiles(path);
    return /\.tsx?$/.test(name) && !/\.test\.tsx?$/.test(name) ? [path] : [];
  });
}

function commandsUsed(): Map<string, string> {
  const used = new Map<string, string>();
  for (const file of sourceFiles(uiSrc)) {
    for (const match of readFileSync(file, "utf8").matchAll(
      /["'`](plugin:[a-z_]+\|[a-z_]+)["'`]/g,
    )) {
      used.set(match[1], file.slice(uiSrc.length + 1));
    }
  }
  return used;
}

function hasType(value: unknown, type: string): boolean {
  switch (type) {
    case "object":
      return typeof value === "object" && value !== null && !Array.isArray(value);
    case "array":
      return Array.isArray(value);
    case "string":
      return typeof value === "string";
    case "integer":
      return Number.isInteger(value);
    case "number":
      return typeof value === "number";
    case "boolean":
      return typeof value === "boolean";
    default:
      return value === null;
  }
}

/** The places where `value` departs from `schema`; the host checks the same subset. */
function mismatches(schema: Schema, value: unknown, path = "args"): string[] {
  const types = schema.type === undefined ? [] : [schema.type].flat();
  if (types.length > 0 && !types.some((type) => hasType(value, type)))
    return [`${path} is not ${types.join(" or ")}`];
  if (schema.enum && !schema.enum.some((choice) => choice === value))
    return [`${path} is not one of ${JSON.stringify(schema.enum)}`];
  if (Array.isArray(value))
    return schema.items
      ? value.flatMap((item, i) => mismatches(schema.items!, item, `${path}[${i}]`))
      : [];
  if (typeof value !== "object" || value === null) return [];
  const members = value as Record<string, unknown>;
  const missing = (schema.required ?? [])
    .filter((name) => !(name in members))
    .map((name) => `${path}.${name} is missing`);
  return missing.concat(
    Object.entries(members).flatMap(([name, member]) => {
      const inner = schema.properties?.[name];
      const extra = schema.additionalProperties;
      if (inner) return mismatches(inner, member, `${path}.${name}`);
      if (extra === false) return [`${path}.${name} is not accepted`];
      return typeof extra === "object" ? mismatches(extra, member, `${path}.${name}`) : [];
    }),
  );
}

test("every command the document sends is listed and implemented", () => {
  const used = commandsUsed();
  expect(used.size).toBeGreaterThan(0);
  const refused = [...used].filter(([command]) => !contract.commands[command]?.implemented);
  expect(refused).toEqual([]);
});

test("every host event the document listens to is declared", () => {
  const listened = new Map<string, string>();
  for (const file of sourceFiles(uiSrc)) {
    for (const match of readFileSync(file, "utf8").matchAll(/onHostEvent\(\s*["'`]([^"'`]+)["'`]/g))
      listened.set(match[1], file.slice(uiSrc.length + 1));
  }
  expect([...listened.keys()]).toContain("before-exit");
  expect([...listened].filter(([event]) => !(event in contract.events))).toEqual([]);
});

test("the scan finds the wrappers' commands", () => {
  const used = commandsUsed();
  for (const command of [
    "plugin:window|destroy",
    "plugin:window|start_dragging",
    "plugin:store|set",
    "plugin:secrets|delete",
    "plugin:updater|check",
    "plugin:webview|create_webview",
  ]) {
    expect(used.has(command), command).toBe(true);
  }
});

test("the schema check catches arguments of the wrong shape", () => {
  const spawnSchema = contract.commands["plugin:shell|spawn"].args;
  expect(mismatches(spawnSchema, { program: "sh", onEvent: "__CHANNEL__:1" })).toEqual([]);
  expect(mismatches(spawnSchema, { program: "sh", args: ["-c", 1], onEvent: "x" })).toEqual([
    "args.args[1] is not string",
  ]);
  expect(mismatches(spawnSchema, { args: null })).toEqual([
    "args.program is missing",
    "args.onEvent is missing",
  ]);
  expect(mismatches(contract.commands["plugin:shell|kill"].args, { pid: 1, cmd: "x" })).toEqual([
    'args.cmd is not one of ["killChild"]',
  ]);
});

// What the wrappers hand the bridge, serialised as the injected bridge sends it.
let sent: { command: string; args: unknown }[] = [];

beforeEach(() => {
  sent = [];
  let nextChannel = 1;
  const bridge: ZenlarkBridge = {
    async invoke(command, args = {}) {
      sent.push({ command, args: JSON.parse(JSON.stringify(args)) });
      return command === "plugin:shell|spawn" ? 42 : null;
    },
    Channel: class {
      readonly id = nextChannel++;
      toJSON() {
        return `__CHANNEL__:${this.id}`;
      }
    },
  };
  window.__ZENLARK_BRIDGE__ = bridge;
});

afterEach(() => {
  delete window.__ZENLARK_BRIDGE__;
});

test("the wrappers' arguments match each command's schema", async () => {
  const win = getCurrentWindow();
  await Promise.all([
    spawn("npx", ["-y", "server"], { env: { TOKEN: "t" } }, () => {}),
    spawn("node", [], {}, () => {}),
    stdinWrite(42, '{"jsonrpc":"2.0"}\n'),
    kill(42),
    open("https://example.com"),
    loadStore(),
    storeSet("k", "v"),
    storeRemove("k"),
    secretGet("api-key"),
    secretSet("api-key", "s"),
    secretDelete("api-key"),
    secretStorage(),
    checkForUpdate(),
    createWebview("wv-1", "https://example.com", { x: 1, y: 2, width: 300, height: 200 }),
    setWebviewPosition("wv-1", 5, 6),
    setWebviewSize("wv-1", 300, 200),
    closeWebview("wv-1"),
    win.minimize(),
    win.toggleMaximize(),
    win.close(),
    win.destroy(),
    win.startDragging(),
  ]);
  const wrapped = new Set(sent.map(({ command }) => command));
  // Every command the document uses goes through one of the calls above.
  expect([...commandsUsed().keys()].filter((command) => !wrapped.has(command))).toEqual([]);
  const wrong = sent.flatMap(({ command, args }) =>
    mismatches(contract.commands[command].args, args).map((text) => `${command}: ${text}`),
  );
  expect(wrong).toEqual([]);
});
