import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { createFakeHost, type FakeHost } from "../../platform/testing/fake-host";
import { closeWindow, minimizeWindow, toggleMaximizeWindow } from "./window-actions";

let logs: string[];
beforeEach(() => {
  logs = [];
  for (const level of ["log", "warn", "error"] as const) {
    vi.spyOn(console, level).mockImplementation((...args: unknown[]) => {
      logs.push(args.map(String).join(" "));
    });
  }
});
afterEach(() => vi.restoreAllMocks());

test("without the bridge the buttons only write their [window] warnings", async () => {
  await minimizeWindow();
  await toggleMaximizeWindow();
  await closeWindow();
  const own = logs.filter((l) => !l.startsWith("[window] window interface unavailable"));
  expect(own).toEqual([
    "[window] minimize: no window",
    "[window] toggleMaximize: no window",
    "[window] close requested",
    "[window] close: no window",
  ]);
});

describe("with the host", () => {
  let host: FakeHost;
  beforeEach(() => {
    host = createFakeHost();
    host.install();
  });
  afterEach(() => host.uninstall());

  test("each button sends its command for the main window", async () => {
    await minimizeWindow();
    await toggleMaximizeWindow();
    await closeWindow();
    expect(host.calls).toEqual([
      { command: "plugin:window|minimize", args: { label: "main" } },
      { command: "plugin:window|toggle_maximize", args: { label: "main" } },
      { command: "plugin:window|destroy", args: { label: "main" } },
    ]);
    expect(logs).toEqual(["[window] close requested", "[window] calling destroy()"]);
  });

  test("a failing destroy falls back to the close request; a failing fallback is logged", async () => {
    host.failing.set("plugin:window|destroy", "refused");
    await closeWindow();
    expect(host.calls.map((c) => c.command)).toEqual([
      "plugin:window|destroy",
      "plugin:window|close",
    ]);
    expect(logs).toContain("[window] close path failed, falling back to invoke: refused");

    host.failing.set("plugin:window|close", "also refused");
    await closeWindow();
    expect(logs).toContain("[window] invoke fallback failed: also refused");
  });

  test("a failing minimize is logged, not thrown", async () => {
    host.failing.set("plugin:window|minimize", "nope");
    await expect(minimizeWindow()).resolves.toBeUndefined();
    expect(logs).toEqual(["[window] minimize failed: nope"]);
  });
});
