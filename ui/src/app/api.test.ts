// The areas' endpoint declarations against a real HTTP server: the query
// members they send and the replies they take apart.
import { afterAll, beforeAll, beforeEach, describe, expect, test } from "vitest";
import { approvals } from "../features/approvals";
import { executions } from "../features/automations";
import { entities } from "../features/entities";
import { marketplace } from "../features/vuzuze";
import { memory } from "../features/memory";
import { skills } from "../features/skills";
import { setGatewayConnection } from "../platform/gateway/client";
import { json, startTestServer, type TestServer } from "../platform/testing/http-server";

let server: TestServer;

beforeAll(async () => {
  server = await startTestServer();
});
afterAll(() => server.close());
beforeEach(() => {
  server.requests.length = 0;
  server.handle((_req, res) => json(res, 200, { data: [] }));
  setGatewayConnection({ baseUrl: server.url, apiKey: "zl_test_key" });
});

describe("query members", () => {
  test.each([
    ["memory with only a limit", () => memory.list({ limit: 20 }), "/memory?limit=20"],
    ["empty search left out", () => memory.list({ search: "", tag: "x" }), "/memory?tag=x"],
    ["spaces as +", () => memory.list({ search: "a b&c" }), "/memory?search=a+b%26c"],
    ["mine set, no status", () => approvals.gates({ mine: true }), "/qa/gates?mine=true"],
    ["mine unset", () => approvals.gates({ mine: false }), "/qa/gates"],
    ["zero counts as absent", () => entities.list({ page: 0, perPage: 5 }), "/entities?perPage=5"],
    [
      "members in the listed order",
      () => marketplace.list({ search: "git", category: "dev" }),
      "/marketplace/mcp?category=dev&search=git",
    ],
  ])("%s", async (_name, call, path) => {
    await call();
    expect(server.requests[0].url).toBe(path);
  });
});

test("post without a body sends none; with one sends its JSON", async () => {
  server.handle((_req, res) => json(res, 200, { data: {} }));
  await skills.publish("s1");
  await skills.create({ name: "n" });
  expect(server.requests[0]).toMatchObject({ method: "POST", url: "/skills/s1/publish", body: "" });
  expect(server.requests[1].body).toBe('{"name":"n"}');
});

test("importMarkdown sends the text unchanged with its content type; exportMarkdown reads the raw body", async () => {
  server.handle((req, res) => {
    if (req.url === "/skills/export") {
      res.writeHead(200, { "Content-Type": "text/markdown" });
      res.end("# Skills\n");
    } else json(res, 201, { data: [{ id: "s1", name: "A skill" }] });
  });
  expect(await skills.importMarkdown("# A skill\n")).toEqual([{ id: "s1", name: "A skill" }]);
  expect(server.requests[0].headers["content-type"]).toBe("text/markdown");
  expect(server.requests[0].body).toBe("# A skill\n");
  expect(await skills.exportMarkdown()).toBe("# Skills\n");
});

test("executions: automation run lists that all fail still leave the assistant runs, newest first", async () => {
  server.handle((req, res) => {
    switch (req.url) {
      case "/automations":
        return json(res, 200, {
          data: [
            { id: "au1", name: "Nightly" },
            { id: "au2", name: "Weekly" },
          ],
        });
      case "/assistants":
        return json(res, 200, { data: [{ id: "as1", name: "Triage" }] });
      case "/assistants/as1/runs":
        return json(res, 200, {
          data: [
            { id: "r1", started_at: "2025-01-01T10:00:00.000Z" },
            { id: "r2", started_at: "2025-01-02T10:00:00.000Z" },
          ],
        });
      default:
        res.writeHead(500);
        res.end("boom");
    }
  });
  const rows = await executions.list();
  expect(rows.map((r) => [r.id, r.kind, r.name, r.parentId])).toEqual([
    ["r2", "assistant", "Triage", "as1"],
    ["r1", "assistant", "Triage", "as1"],
  ]);
});

test("executions: at most 200 rows, automation and assistant runs merged by start time", async () => {
  const runs = (prefix: string, count: number, offset: number) =>
    Array.from({ length: count }, (_, i) => ({
      id: `${prefix}${i}`,
      started_at: new Date(Date.UTC(2025, 0, 1, 0, i * 2 + offset)).toISOString(),
    }));
  server.handle((req, res) => {
    if (req.url === "/automations") return json(res, 200, { data: [{ id: "a", name: "A" }] });
    if (req.url === "/assistants") return json(res, 200, { data: [{ id: "b", name: "B" }] });
    if (req.url === "/automations/a/runs") return json(res, 200, { data: runs("a", 150, 0) });
    return json(res, 200, { data: runs("b", 150, 1) });
  });
  const rows = await executions.list();
  expect(rows).toHaveLength(200);
  expect(rows.slice(0, 3).map((r) => r.id)).toEqual(["b149", "a149", "b148"]);
});
