import { describe, expect, test } from "vitest";
import { PLACEHOLDER_USER } from "../session-store";
import {
  checkSession,
  pollDeviceSignIn,
  pollPeriodMs,
  startDeviceSignIn,
  type PollOutcome,
} from "./device-signin";

const replyWith =
  (status: number, body: string): typeof fetch =>
  async () =>
    new Response(body, { status });

describe("poll statuses", () => {
  const user = { id: "u1", email: "ada@example.com", name: "Ada", image: null };
  test.each<[string, number, string, PollOutcome]>([
    ["pending", 200, '{"data":{"status":"pending"}}', { kind: "pending" }],
    ["anything else is pending", 200, '{"data":{"status":"slow_down"}}', { kind: "pending" }],
    [
      "approved with a user",
      200,
      JSON.stringify({ data: { status: "approved", api_key: "zl_k", user } }),
      { kind: "approved", apiKey: "zl_k", user },
    ],
    [
      "approved without a user gets the placeholder",
      200,
      '{"data":{"status":"approved","api_key":"zl_k"}}',
      { kind: "approved", apiKey: "zl_k", user: PLACEHOLDER_USER },
    ],
    [
      "approved without a key keeps waiting",
      200,
      '{"data":{"status":"approved"}}',
      { kind: "pending" },
    ],
    ["410 with a non-JSON body", 410, "<html>Gone</html>", { kind: "expired" }],
    ["expired", 200, '{"data":{"status":"expired"}}', { kind: "expired" }],
  ])("%s", async (_name, status, body, outcome) => {
    expect(await pollDeviceSignIn("http://gw", "dev", replyWith(status, body))).toEqual(outcome);
  });

  test("an unreadable reply throws so the caller logs it and keeps polling", async () => {
    await expect(
      pollDeviceSignIn("http://gw", "dev", replyWith(502, "bad gateway")),
    ).rejects.toThrow();
  });

  test("the poll posts the device code as JSON", async () => {
    let seen: [string, RequestInit | undefined] | undefined;
    const spy: typeof fetch = async (url, init) => {
      seen = [String(url), init];
      return new Response('{"data":{"status":"pending"}}');
    };
    await pollDeviceSignIn("http://gw", "dev-1", spy);
    expect(seen?.[0]).toBe("http://gw/auth/device/poll");
    expect(seen?.[1]).toMatchObject({ method: "POST", body: '{"device_code":"dev-1"}' });
  });
});

test.each([
  [undefined, 2000],
  [1, 2000],
  [2, 2000],
  [5, 5000],
  ["7", 2000],
])("interval %s polls every %i ms", (interval, ms) => {
  expect(pollPeriodMs(interval)).toBe(ms);
});

test("device start: a non-2xx status fails with the status; a good reply gives code and URL", async () => {
  await expect(startDeviceSignIn("http://gw", replyWith(503, "down"))).rejects.toThrow(
    "Gateway returned 503",
  );
  const start = await startDeviceSignIn(
    "http://gw",
    replyWith(
      200,
      '{"data":{"device_code":"d","user_code":"ABCD-1234","verification_uri":"http://gw/device","interval":5}}',
    ),
  );
  expect(start).toEqual({
    deviceCode: "d",
    userCode: "ABCD-1234",
    verificationUri: "http://gw/device",
    pollMs: 5000,
  });
});

test.each([
  [
    "a 2xx reply names the user",
    replyWith(200, '{"data":{"user":{"id":"7","email":"e@x","name":"Eve"}}}'),
    { kind: "user", user: { id: "7", email: "e@x", name: "Eve", image: null } },
  ],
  ["a 401 is a refusal", replyWith(401, "no"), { kind: "refused" }],
  ["a 403 is a refusal", replyWith(403, "revoked"), { kind: "refused" }],
  [
    "another status gives the placeholder",
    replyWith(502, "down"),
    { kind: "user", user: PLACEHOLDER_USER },
  ],
  [
    "an unreachable gateway gives the placeholder",
    (async () => {
      throw new TypeError("fetch failed");
    }) as typeof fetch,
    { kind: "user", user: PLACEHOLDER_USER },
  ],
])("session check: %s", async (_name, fetchFn, outcome) => {
  expect(await checkSession("http://gw", "k", fetchFn)).toEqual(outcome);
});
