import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { createFakeHost, type FakeHost } from "../../platform/testing/fake-host";
import { checkForUpdates, scheduleUpdateChecks } from "./update-check";

let host: FakeHost;
beforeEach(() => {
  host = createFakeHost();
});
afterEach(() => {
  host.uninstall();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

test("checks 5 s after start and then once a day", async () => {
  vi.useFakeTimers();
  host.install();
  const check = vi.fn(async () => {});
  const stop = scheduleUpdateChecks(check);
  await vi.advanceTimersByTimeAsync(4999);
  expect(check).toHaveBeenCalledTimes(0);
  await vi.advanceTimersByTimeAsync(1);
  expect(check).toHaveBeenCalledTimes(1);
  await vi.advanceTimersByTimeAsync(86_400_000 - 1);
  expect(check).toHaveBeenCalledTimes(1);
  await vi.advanceTimersByTimeAsync(1);
  expect(check).toHaveBeenCalledTimes(2);
  stop();
  await vi.advanceTimersByTimeAsync(86_400_000);
  expect(check).toHaveBeenCalledTimes(2);
});

test("never checks without the bridge", async () => {
  vi.useFakeTimers();
  const check = vi.fn(async () => {});
  scheduleUpdateChecks(check);
  host.install();
  await vi.advanceTimersByTimeAsync(2 * 86_400_000);
  expect(check).not.toHaveBeenCalled();
});

test("a check asks the updater; a newer version and a failure are only logged", async () => {
  const logs: string[] = [];
  vi.spyOn(console, "log").mockImplementation((...a: unknown[]) => void logs.push(a.join(" ")));
  vi.spyOn(console, "warn").mockImplementation((...a: unknown[]) => void logs.push(a.join(" ")));
  host.install();
  await checkForUpdates();
  expect(host.calls).toEqual([{ command: "plugin:updater|check", args: {} }]);
  window.__ZENLARK_BRIDGE__!.invoke = async () => ({ version: "0.2.0", currentVersion: "0.1.0" });
  await checkForUpdates();
  window.__ZENLARK_BRIDGE__!.invoke = async () => {
    throw "offline";
  };
  await checkForUpdates();
  expect(logs).toEqual([
    "[updater] new version 0.2.0 available",
    "[updater] check failed: offline",
  ]);
});
