import { cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterAll, afterEach, beforeAll, beforeEach, expect, test, vi } from "vitest";
import { json, startTestServer, type TestServer } from "../platform/testing/http-server";
import { useReachability } from "../platform/gateway/reachability";
import { KeyRefusedBanner } from "./main-frame/KeyRefusedBanner";
import { StatusBar } from "./main-frame/StatusBar";
import { refreshSession } from "./session-check";
import { PLACEHOLDER_USER, useSessionStore, type User } from "./session-store";

let server: TestServer;
beforeAll(async () => {
  server = await startTestServer();
});
afterAll(() => server.close());

const ada: User = { id: "7", email: "ada@example.com", name: "Ada", image: null };

beforeEach(() => {
  useReachability.setState({ unreachable: false });
  useSessionStore.setState({
    apiKey: "stored",
    gatewayUrl: server.url,
    isAuthenticated: true,
    user: null,
    keyRefused: false,
  });
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

test.each<
  [string, (res: Parameters<Parameters<TestServer["handle"]>[0]>[1]) => void, User | null, object]
>([
  [
    "a known key names its user",
    (res) => json(res, 200, { data: { user: ada } }),
    null,
    { user: ada, keyRefused: false },
  ],
  [
    "a refused key raises the banner and keeps the frame",
    (res) => json(res, 401, { error: "unknown key" }),
    null,
    { user: null, keyRefused: true, isAuthenticated: true },
  ],
  [
    "a Gateway that cannot say keeps a user already known",
    (res) => json(res, 500, {}),
    ada,
    { user: ada, keyRefused: false },
  ],
  [
    "a Gateway that cannot say gives the placeholder when none is known",
    (res) => json(res, 500, {}),
    null,
    { user: PLACEHOLDER_USER },
  ],
])("background session check: %s", async (_name, reply, known, expected) => {
  server.handle((_req, res) => reply(res));
  useSessionStore.setState({ user: known });
  await refreshSession();
  expect(useSessionStore.getState()).toMatchObject(expected);
});

test("the banner's Sign in again signs out", async () => {
  useSessionStore.setState({ keyRefused: true });
  render(<KeyRefusedBanner />);
  expect(screen.getByRole("alert").textContent).toContain("The Gateway no longer accepts your key");
  await userEvent.click(screen.getByRole("button", { name: "Sign in again" }));
  expect(useSessionStore.getState()).toMatchObject({ isAuthenticated: false, keyRefused: false });
});

test("an unreachable Gateway shows in the status bar until a request gets through", async () => {
  server.handle((_req, res) => json(res, 200, { data: { user: ada } }));
  useSessionStore.setState({ gatewayUrl: "http://127.0.0.1:1" });
  render(<StatusBar />);
  await refreshSession();
  expect((await screen.findByRole("status")).textContent).toContain("Gateway unreachable");
  expect(screen.getByText("Connected")).toBeTruthy();
  useSessionStore.setState({ gatewayUrl: server.url });
  await userEvent.click(screen.getByRole("button", { name: "Retry" }));
  await vi.waitFor(() => expect(screen.queryByText("Gateway unreachable")).toBeNull());
  expect(useSessionStore.getState().user).toEqual(ada);
});
