import { afterAll, beforeAll, beforeEach, expect, test } from "vitest";
import { json, startTestServer, type TestServer } from "../testing/http-server";
import { gateway, GatewayError, setGatewayConnection } from "./client";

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

test("a failure status raises GatewayError with the body cut to 200 characters in the message", async () => {
  const body = "x".repeat(500);
  server.handle((_req, res) => {
    res.writeHead(404);
    res.end(body);
  });
  const error = await gateway.get("/skills/nope").catch((e: unknown) => e);
  expect(error).toBeInstanceOf(GatewayError);
  const gatewayError = error as GatewayError;
  expect(gatewayError.status).toBe(404);
  expect(gatewayError.body).toHaveLength(500);
  expect(gatewayError.message).toBe(`API Error 404: ${"x".repeat(200)}`);
});

test("headers: bearer key only when a key is set, JSON content type always", async () => {
  await gateway.get("/skills");
  setGatewayConnection({ baseUrl: server.url, apiKey: null });
  await gateway.get("/skills");
  setGatewayConnection({ baseUrl: server.url, apiKey: "" });
  await gateway.post("/skills/1/publish");

  const [withKey, noKey, emptyKey] = server.requests;
  expect(withKey.headers.authorization).toBe("Bearer zl_test_key");
  expect(noKey.headers).not.toHaveProperty("authorization");
  expect(emptyKey.headers).not.toHaveProperty("authorization");
  expect(emptyKey.headers["content-type"]).toBe("application/json");
});

test("the base URL and key are read at each request", async () => {
  await gateway.get("/skills");
  setGatewayConnection({ baseUrl: server.url, apiKey: "second" });
  await gateway.get("/skills");
  expect(server.requests.map((r) => r.headers.authorization)).toEqual([
    "Bearer zl_test_key",
    "Bearer second",
  ]);
});

test("envelopes: data unwrapped, a missing data member yields undefined, non-JSON fails", async () => {
  server.handle((req, res) => {
    if (req.url === "/a") json(res, 200, { data: { id: 1 } });
    else if (req.url === "/b") json(res, 200, { ok: true });
    else {
      res.writeHead(200);
      res.end("not json");
    }
  });
  expect(await gateway.get("/a")).toEqual({ id: 1 });
  expect(await gateway.get("/b")).toBeUndefined();
  await expect(gateway.get("/c")).rejects.toThrow(SyntaxError);
});

test("stream delivers a character split across two pieces whole", async () => {
  const bytes = Buffer.from("data: héllo 🦊\n\n", "utf8");
  const split = bytes.indexOf(Buffer.from("🦊")) + 2;
  server.handle((_req, res) => {
    res.writeHead(200, { "Content-Type": "text/event-stream" });
    res.write(bytes.subarray(0, split));
    setTimeout(() => res.end(bytes.subarray(split)), 30);
  });
  const pieces: string[] = [];
  await gateway.stream("/v1/x", { a: 1 }, (piece) => pieces.push(piece));
  expect(pieces.join("")).toBe("data: héllo 🦊\n\n");
  expect(pieces.every((p) => !p.includes("\uFFFD"))).toBe(true);
  expect(server.requests[0].headers.accept).toBe("text/event-stream");
});
