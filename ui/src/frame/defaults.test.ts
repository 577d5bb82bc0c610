import { afterEach, expect, test, vi } from "vitest";
import { formatBuildTime } from "./build-info";
import { defaultGatewayUrl, FALLBACK_GATEWAY_URL } from "./defaults";
import { openExternal } from "../platform/bridge/open-external";
import { createFakeHost } from "../platform/testing/fake-host";

afterEach(() => {
  delete window.__ZENLARK_DEFAULTS__;
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

test.each([
  [
    "the host's setting wins",
    { gatewayUrl: "http://10.0.0.5:8787" },
    "http://gw.example:9000/",
    "http://10.0.0.5:8787",
  ],
  [
    "a page served over http talks to its own origin",
    undefined,
    "http://gw.example:9000/app",
    "http://gw.example:9000",
  ],
  [
    "anything else uses the local Gateway",
    undefined,
    "file:///tmp/index.html",
    FALLBACK_GATEWAY_URL,
  ],
])("default Gateway URL: %s", (_name, defaults, href, expected) => {
  window.__ZENLARK_DEFAULTS__ = defaults;
  vi.stubGlobal("location", new URL(href));
  expect(defaultGatewayUrl()).toBe(expected);
});

test.each([
  ["2025-01-05T09:07:00.000Z", /2025/],
  ["not a time", /^not a time$/],
  ["", /^$/],
])("build time %s", (text, shown) => {
  expect(formatBuildTime(text)).toMatch(shown);
});

test("addresses open through the host, and in a new window when the host refuses or is absent", async () => {
  const open = vi.spyOn(window, "open").mockImplementation(() => null);
  vi.spyOn(console, "warn").mockImplementation(() => {});
  await openExternal("https://docs.example");
  expect(open).toHaveBeenCalledTimes(1);

  const host = createFakeHost();
  host.install();
  try {
    await openExternal("https://docs.example");
    expect(host.calls).toEqual([
      { command: "plugin:shell|open", args: { path: "https://docs.example" } },
    ]);
    expect(open).toHaveBeenCalledTimes(1);
    host.failing.set("plugin:shell|open", "not allowed");
    await openExternal("https://docs.example");
    expect(open).toHaveBeenCalledTimes(2);
  } finally {
    host.uninstall();
  }
});
