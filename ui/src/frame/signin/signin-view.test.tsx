import { cleanup, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterAll, afterEach, beforeAll, beforeEach, expect, test, vi } from "vitest";
import { PLACEHOLDER_USER, useSessionStore } from "../session-store";
import { json, startTestServer, type TestServer } from "../../platform/testing/http-server";
import { KEY_REFUSED, SignInView } from "./SignInView";

let server: TestServer;
let pollReply: (res: Parameters<Parameters<TestServer["handle"]>[0]>[1]) => void;

beforeAll(async () => {
  server = await startTestServer();
});
afterAll(() => server.close());

beforeEach(() => {
  sessionStorage.clear();
  localStorage.clear();
  server.requests.length = 0;
  window.__ZENLARK_DEFAULTS__ = { gatewayUrl: server.url };
  useSessionStore.setState({ apiKey: null, user: null, isAuthenticated: false });
  vi.spyOn(window, "open").mockImplementation(() => null);
  vi.spyOn(console, "warn").mockImplementation(() => {});
  pollReply = (res) => json(res, 200, { data: { status: "pending" } });
  server.handle((req, res) => {
    if (req.url === "/auth/device/start")
      return json(res, 200, {
        data: {
          device_code: "dev-1",
          user_code: "WXYZ-2345",
          verification_uri: `${server.url}/device`,
          interval: 1,
        },
      });
    if (req.url === "/auth/device/poll") return pollReply(res);
    if (req.url === "/auth/session") {
      if (req.headers.authorization === "Bearer good-key")
        return json(res, 200, { data: { user: { id: "9", email: "g@x", name: "Grace" } } });
      if (req.headers.authorization === "Bearer flaky-key") return json(res, 500, {});
      res.writeHead(401);
      return res.end("unknown key");
    }
    res.writeHead(404);
    res.end();
  });
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  delete window.__ZENLARK_DEFAULTS__;
});

const polls = () => server.requests.filter((r) => r.url === "/auth/device/poll").length;

test("device sign-in: shows the code, opens the page, polls at least every 2 s and signs in on approval", async () => {
  render(<SignInView />);
  pollReply = (res) =>
    json(res, 200, {
      data: { status: "approved", api_key: "zl_new", user: { id: "1", email: "a@x", name: "Ada" } },
    });
  await userEvent.click(screen.getByRole("button", { name: "Continue with Google" }));
  expect(await screen.findByText("WXYZ-2345")).toBeTruthy();
  expect(screen.getByText(/We opened Google in your browser/)).toBeTruthy();
  expect(window.open).toHaveBeenCalledWith(`${server.url}/device`, "_blank", "noopener,noreferrer");
  expect(JSON.parse(server.requests[0].body)).toEqual({ clientName: "Zenlark Desktop" });

  await new Promise((resolve) => setTimeout(resolve, 1500));
  expect(polls()).toBe(0);
  await waitFor(() => expect(useSessionStore.getState().apiKey).toBe("zl_new"), { timeout: 8000 });
  expect(useSessionStore.getState()).toMatchObject({
    isAuthenticated: true,
    gatewayUrl: server.url,
    user: { id: "1", email: "a@x", name: "Ada", image: null },
  });
  expect(screen.getByText("Signed in. Loading workspace…")).toBeTruthy();
  expect(localStorage.getItem("zenlark_gateway_url")).toBe(server.url);
});

test("device sign-in: a 410 with a non-JSON body ends with the expiry message; Try again returns to idle", async () => {
  pollReply = (res) => {
    res.writeHead(410);
    res.end("gone");
  };
  render(<SignInView />);
  await userEvent.click(screen.getByRole("button", { name: "Continue with Google" }));
  expect(
    await screen.findByText(
      "Sign-in link expired. Click 'Continue with Google' to try again.",
      undefined,
      {
        timeout: 8000,
      },
    ),
  ).toBeTruthy();
  const count = polls();
  await new Promise((resolve) => setTimeout(resolve, 2200));
  expect(polls()).toBe(count);
  await userEvent.click(screen.getByRole("button", { name: "Try again" }));
  expect(screen.getByRole("button", { name: "Continue with Google" })).toBeTruthy();
});

test("device sign-in: Cancel stops polling and returns to idle", async () => {
  render(<SignInView />);
  await userEvent.click(screen.getByRole("button", { name: "Continue with Google" }));
  await screen.findByText("WXYZ-2345");
  await userEvent.click(screen.getByRole("button", { name: "Cancel" }));
  expect(screen.getByRole("button", { name: "Continue with Google" })).toBeTruthy();
  await new Promise((resolve) => setTimeout(resolve, 2200));
  expect(polls()).toBe(0);
});

test("device start failures: a status, and an unreachable gateway", async () => {
  server.handle((_req, res) => {
    res.writeHead(503);
    res.end();
  });
  render(<SignInView />);
  await userEvent.click(screen.getByRole("button", { name: "Continue with Google" }));
  expect(await screen.findByText("Gateway returned 503")).toBeTruthy();
  await userEvent.click(screen.getByRole("button", { name: "Try again" }));

  await userEvent.click(screen.getByRole("button", { name: /different gateway/ }));
  const url = screen.getByLabelText("Gateway URL");
  await userEvent.clear(url);
  await userEvent.type(url, "http://127.0.0.1:1");
  await userEvent.click(screen.getByRole("button", { name: "Continue with Google" }));
  expect(await screen.findByRole("alert")).toBeTruthy();
  expect(useSessionStore.getState().isAuthenticated).toBe(false);
});

test.each<[string, string, object | null]>([
  [
    "a key the gateway knows signs in as its user",
    "good-key",
    { id: "9", email: "g@x", name: "Grace", image: null },
  ],
  ["a key the gateway refuses keeps the sign-in view", "  bad-key ", null],
  ["a gateway that answers something else lets the key in, as User", "flaky-key", PLACEHOLDER_USER],
])("API-key sign-in: %s", async (_name, typed, user) => {
  render(<SignInView />);
  await userEvent.click(screen.getByRole("button", { name: /different gateway/ }));
  const submit = screen.getByRole("button", { name: "Sign in with API key" }) as HTMLButtonElement;
  expect(submit.disabled).toBe(true);
  await userEvent.type(screen.getByLabelText("API key (optional)"), `${typed}{Enter}`);
  expect(server.requests.at(-1)?.headers.authorization).toBe(`Bearer ${typed.trim()}`);
  if (user) {
    await waitFor(() => expect(useSessionStore.getState().isAuthenticated).toBe(true));
    expect(useSessionStore.getState()).toMatchObject({ apiKey: typed.trim(), user });
  } else {
    expect((await screen.findByRole("alert")).textContent).toBe(KEY_REFUSED);
    expect(useSessionStore.getState()).toMatchObject({ apiKey: null, isAuthenticated: false });
  }
});
