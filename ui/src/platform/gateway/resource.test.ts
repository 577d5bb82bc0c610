import * as v from "valibot";
import { afterAll, beforeAll, beforeEach, expect, test } from "vitest";
import { json, startTestServer, type TestServer } from "../testing/http-server";
import { GatewayError, setGatewayConnection } from "./client";
import { IdRecord } from "./records";
import { del, endpoint, endpointsOf, get, post, putNoContent, resource } from "./resource";

let server: TestServer;
beforeAll(async () => {
  server = await startTestServer();
});
afterAll(() => server.close());
beforeEach(() => {
  server.requests.length = 0;
  setGatewayConnection({ baseUrl: server.url, apiKey: "k" });
});

const things = {
  ...resource("/things", IdRecord),
  runs: get("/things/{id}/runs/{runId}", IdRecord),
  rename: post("/things/{id}/rename", IdRecord, (name: string) => ({ name })),
  seal: putNoContent("/things/{id}/seal", (word: string) => ({ word })),
};

test.each([
  ["a body that is not JSON", "{oops", "GET /things/{id}: not JSON"],
  ["no data member", JSON.stringify({ ok: true }), "GET /things/{id}: data: Invalid type"],
  [
    "a record without its id",
    JSON.stringify({ data: { name: "x" } }),
    "GET /things/{id}: data.id:",
  ],
  ["a list where a record belongs", JSON.stringify({ data: [] }), "GET /things/{id}: data.id:"],
])("a reply with %s fails as a malformed GatewayError", async (_name, body, message) => {
  server.handle((_req, res) => {
    res.writeHead(200, { "Content-Type": "application/json" });
    res.end(body);
  });
  const error = await things.get("t1").catch((e: unknown) => e);
  expect(error).toBeInstanceOf(GatewayError);
  expect(error).toMatchObject({ status: 200, kind: "malformed", body });
  expect((error as GatewayError).message).toContain(`Malformed Gateway reply: ${message}`);
});

test("a list item of the wrong shape names its index", async () => {
  server.handle((_req, res) => json(res, 200, { data: [{ id: "a" }, { id: 7 }] }));
  await expect(things.list()).rejects.toThrow("GET /things: data.1.id: Invalid type");
});

test("a decoded record keeps members the decoder does not name", async () => {
  server.handle((_req, res) => json(res, 200, { data: { id: "t1", created_at: "now" } }));
  expect(await things.get("t1")).toEqual({ id: "t1", created_at: "now" });
});

test("path parameters are filled in order and encoded; a body mapper shapes the body", async () => {
  server.handle((_req, res) => json(res, 200, { data: { id: "r" } }));
  await things.runs("a/b", "r 1");
  await things.rename("t1", "New");
  await things.delete("t?1");
  expect(server.requests.map((r) => `${r.method} ${r.url} ${r.body}`)).toEqual([
    "GET /things/a%2Fb/runs/r%201 ",
    'POST /things/t1/rename {"name":"New"}',
    "DELETE /things/t%3F1 ",
  ]);
});

test("a PUT answered 204 without a body resolves; a failure still raises with the Gateway's text", async () => {
  server.handle((_req, res) => res.writeHead(204).end());
  await expect(things.seal("t 1", "closed")).resolves.toBeUndefined();
  expect(server.requests.map((r) => `${r.method} ${r.url} ${r.body}`)).toEqual([
    'PUT /things/t%201/seal {"word":"closed"}',
  ]);
  server.handle((_req, res) => res.writeHead(404).end("Thing not found"));
  await expect(things.seal("t1", "x")).rejects.toMatchObject({
    status: 404,
    body: "Thing not found",
  });
});

test("every declared operation lists its method and path template", () => {
  const api = {
    things,
    stream: endpoint("POST", "/v1/stream"),
    other: { gone: del("/gone/{id}"), helper: () => 1 },
    constant: v.string(),
  };
  expect(endpointsOf(api).map((e) => `${e.method} ${e.path}`)).toEqual([
    "GET /things",
    "GET /things/{id}",
    "POST /things",
    "PUT /things/{id}",
    "DELETE /things/{id}",
    "GET /things/{id}/runs/{runId}",
    "POST /things/{id}/rename",
    "PUT /things/{id}/seal",
    "POST /v1/stream",
    "DELETE /gone/{id}",
  ]);
});
