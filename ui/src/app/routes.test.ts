// Every endpoint the interface declares (the areas' api.ts files) against the
// route table of our own Gateway, `zenlark-gateway routes`. An endpoint the
// Gateway does not serve yet must be listed below, and a listed one that is
// served fails too, so the list can only shrink as the Gateway catches up.
import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { beforeAll, expect, test } from "vitest";
import { endpointsOf, type Endpoint } from "../platform/gateway/resource";

const GATEWAY = join(__dirname, "../../../build/server/zenlark-gateway");

// Whole areas by path prefix, or single endpoints as "METHOD /path".
const NOT_SERVED_YET: string[] = [];

const apis = import.meta.glob<Record<string, unknown>>("../features/*/api.ts", { eager: true });

/** "METHOD /path" with every parameter written as {}, whatever its name. */
function key(method: string, path: string): string {
  return `${method} ${path.replace(/\{[^}]*\}/g, "{}")}`;
}

function declared(): { key: string; area: string }[] {
  return Object.entries(apis).flatMap(([file, api]) =>
    endpointsOf(api).map((e: Endpoint) => ({
      key: key(e.method, e.path),
      area: file.split("/")[2],
    })),
  );
}

function split(endpoint: string): [string, string] {
  const space = endpoint.indexOf(" ");
  return [endpoint.slice(0, space), endpoint.slice(space + 1)];
}

function listed(endpoint: string): string | undefined {
  const [, path] = split(endpoint);
  return NOT_SERVED_YET.find(
    (entry) => entry === endpoint || path === entry || path.startsWith(`${entry}/`),
  );
}

let served: Set<string>;

beforeAll(() => {
  if (!existsSync(GATEWAY))
    throw new Error(
      `${GATEWAY} is missing: build it first (cmake --build build -j2 --target zenlark-gateway)`,
    );
  const table = execFileSync(GATEWAY, ["routes"], { encoding: "utf8" });
  served = new Set(
    table
      .split("\n")
      .map((line) => line.trim().split(/\s+/))
      .filter((fields) => fields.length === 2)
      .map(([method, path]) => key(method, path)),
  );
});

test("the route table is read and every area's api.ts declares endpoints", () => {
  expect(served.size).toBeGreaterThan(0);
  const areas = new Set(declared().map((d) => d.area));
  expect(areas.size).toBe(Object.keys(apis).length);
});

test("every declared endpoint is served, unless listed as not served yet", () => {
  const missing = declared()
    .filter((d) => !served.has(d.key) && !listed(d.key))
    .map((d) => `${d.key} (features/${d.area}/api.ts)`);
  expect(missing).toEqual([]);
});

test("nothing listed as not served yet is served", () => {
  const nowServed = declared()
    .filter((d) => served.has(d.key) && listed(d.key))
    .map((d) => `${d.key} is served: take ${listed(d.key)} off the list`);
  expect(nowServed).toEqual([]);
  const unused = NOT_SERVED_YET.filter((entry) => !declared().some((d) => listed(d.key) === entry));
  expect(unused).toEqual([]);
});
