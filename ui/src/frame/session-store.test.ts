import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { initLocalSettings, localSettings } from "../platform/settings/local-settings";
import { secretStore } from "../platform/settings/secret-store";
import { initSessionStore, PLACEHOLDER_USER, useSessionStore } from "./session-store";
import { createFakeHost, type FakeHost } from "../platform/testing/fake-host";

const KEY = "zenlark_api_key";

describe("with the host", () => {
  let host: FakeHost;
  beforeEach(async () => {
    host = createFakeHost();
    host.install();
  });
  afterEach(() => host.uninstall());

  test("a stored key signs in at start with no user; the URL comes from the store", async () => {
    host.secrets.set(KEY, "zl_live_1");
    host.store.set("zenlark_gateway_url", "https://gw.example");
    await initLocalSettings();
    await initSessionStore();
    expect(useSessionStore.getState()).toMatchObject({
      apiKey: "zl_live_1",
      gatewayUrl: "https://gw.example",
      isAuthenticated: true,
      user: null,
    });
  });

  test.each([
    ["the key is read", undefined, true],
    ["the protected read fails", "locked", false],
  ])("the session is restoring from the call until %s", async (_name, failure, signedIn) => {
    host.secrets.set(KEY, "zl_live_1");
    if (failure) host.failing.set("plugin:secrets|get", failure);
    vi.spyOn(console, "error").mockImplementation(() => {});
    await initLocalSettings();
    host.hold = true;
    const restored = initSessionStore();
    expect(useSessionStore.getState().restoring).toBe(true);
    await vi.waitFor(() =>
      expect(host.calls.map((c) => c.command)).toContain("plugin:secrets|get"),
    );
    host.hold = false;
    host.release();
    await restored;
    expect(useSessionStore.getState()).toMatchObject({
      restoring: false,
      isAuthenticated: signedIn,
    });
    vi.restoreAllMocks();
  });

  test("a plain key left in the store is read, then moved to protected storage on the next write", async () => {
    host.store.set(KEY, "zl_plain");
    await initLocalSettings();
    await initSessionStore();
    expect(useSessionStore.getState()).toMatchObject({ apiKey: "zl_plain", isAuthenticated: true });

    await useSessionStore.getState().setApiKey("zl_plain", "http://gw:1");
    expect(host.secrets.get(KEY)).toBe("zl_plain");
    expect(localSettings.getItem(KEY)).toBeNull();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(host.store.has(KEY)).toBe(false);
    expect(host.store.get("zenlark_gateway_url")).toBe("http://gw:1");
  });

  test("sign-out removes only the key; every other key stays", async () => {
    host.store.set("zenlark_theme", "dark");
    host.store.set("zenlark_links", "[]");
    host.store.set("zenlark_gateway_url", "https://gw.example");
    await initLocalSettings();
    await useSessionStore.getState().setApiKey("k", "https://gw.example");
    useSessionStore.getState().setUser(PLACEHOLDER_USER);
    await useSessionStore.getState().logout();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(host.secrets.has(KEY)).toBe(false);
    expect([...host.store.keys()].sort()).toEqual([
      "zenlark_gateway_url",
      "zenlark_links",
      "zenlark_theme",
    ]);
    expect(useSessionStore.getState()).toMatchObject({
      apiKey: null,
      user: null,
      isAuthenticated: false,
    });
  });

  test("a secret set and then deleted at once ends deleted, whatever order answers arrive in", async () => {
    host.hold = true;
    const set = secretStore.set("x", "1");
    const remove = secretStore.delete("x");
    for (let i = 0; i < 3; i++) {
      host.release();
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
    await Promise.all([set, remove]);
    expect(host.secrets.has("x")).toBe(false);
  });
});

describe("in a plain browser", () => {
  beforeEach(async () => {
    localStorage.clear();
    sessionStorage.clear();
    await initLocalSettings();
  });

  test("the key lives in session storage only, never in persistent storage", async () => {
    await useSessionStore.getState().setApiKey("zl_secret", "");
    expect(JSON.stringify({ ...localStorage })).not.toContain("zl_secret");
    expect(JSON.stringify({ ...sessionStorage })).toContain("zl_secret");
    await initSessionStore();
    expect(useSessionStore.getState().apiKey).toBe("zl_secret");
  });

  test("setApiKey without a URL uses the default base URL but leaves a stored one in place", async () => {
    localStorage.setItem("zenlark_gateway_url", "https://old.example");
    await useSessionStore.getState().setApiKey("k", "");
    expect(useSessionStore.getState().gatewayUrl).toBe(window.location.origin);
    expect(localStorage.getItem("zenlark_gateway_url")).toBe("https://old.example");
  });

  test("an empty key keeps this run signed in but the next start is signed out", async () => {
    await useSessionStore.getState().setApiKey("", "https://gw.example");
    expect(useSessionStore.getState().isAuthenticated).toBe(true);
    await initSessionStore();
    expect(useSessionStore.getState().isAuthenticated).toBe(false);
  });

  test("setUser with none signs out the running view", () => {
    useSessionStore.getState().setUser(PLACEHOLDER_USER);
    expect(useSessionStore.getState().isAuthenticated).toBe(true);
    useSessionStore.getState().setUser(null);
    expect(useSessionStore.getState().isAuthenticated).toBe(false);
  });
});
