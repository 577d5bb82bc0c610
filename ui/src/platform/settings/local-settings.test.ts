import { afterEach, beforeEach, describe, expect, test } from "vitest";
import { flushLocalSettings, initLocalSettings, localSettings } from "./local-settings";
import { createFakeHost, type FakeHost } from "../testing/fake-host";
import { useStorageStatus } from "./storage-status";

const noticeTexts = () => useStorageStatus.getState().notices.map((n) => n.text);

describe.each(["browser", "host"])("%s storage", (mode) => {
  let host: FakeHost;
  beforeEach(async () => {
    localStorage.clear();
    host = createFakeHost();
    if (mode === "host") host.install();
    await initLocalSettings();
  });
  afterEach(() => host.uninstall());

  test.each([
    ["missing key", null, []],
    ["broken JSON", "{", []],
    ["empty text", "", []],
    ["valid JSON", '[{"id":"1"}]', [{ id: "1" }]],
  ])("readJson of a %s", (_name, stored, expected) => {
    if (stored !== null) localSettings.setItem("zenlark_links", stored);
    expect(localSettings.readJson("zenlark_links", [])).toEqual(expected);
  });

  test("writes are read back at once and removal reads as missing", () => {
    localSettings.writeJson("zenlark_tools", [{ id: "t" }]);
    expect(localSettings.getItem("zenlark_tools")).toBe('[{"id":"t"}]');
    localSettings.removeItem("zenlark_tools");
    expect(localSettings.getItem("zenlark_tools")).toBeNull();
  });
});

describe("with the host", () => {
  let host: FakeHost;
  beforeEach(() => {
    useStorageStatus.setState({ notices: [], told: [] });
    localStorage.clear();
    host = createFakeHost();
    host.install();
  });
  afterEach(() => host.uninstall());

  test("the snapshot taken at load is what reads see; the web view's storage is untouched", async () => {
    host.store.set("zenlark_theme", "dark");
    await initLocalSettings();
    expect(localSettings.getItem("zenlark_theme")).toBe("dark");
    localSettings.setItem("zenlark_zoom", "1.1");
    await flushLocalSettings();
    expect(host.store.get("zenlark_zoom")).toBe("1.1");
    expect(localStorage.length).toBe(0);
  });

  test("writes reach the host in the order made, even when answers come back reversed", async () => {
    await initLocalSettings();
    host.hold = true;
    localSettings.setItem("k", "1");
    localSettings.removeItem("k");
    localSettings.setItem("k", "2");
    await new Promise((resolve) => setTimeout(resolve, 0));
    // Only the first request has been sent: each waits for the one before.
    expect(host.calls.filter((c) => c.command !== "plugin:store|load")).toHaveLength(1);
    for (let i = 0; i < 3; i++) {
      host.release();
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
    await flushLocalSettings();
    expect(host.calls.slice(1).map((c) => [c.command, c.args.value])).toEqual([
      ["plugin:store|set", "1"],
      ["plugin:store|remove", undefined],
      ["plugin:store|set", "2"],
    ]);
    expect(host.store.get("k")).toBe("2");
  });

  test("refused writes are told once, keep their values for the run, and later writes still go out", async () => {
    await initLocalSettings();
    host.failing.set("plugin:store|set", "cannot write /data/settings.db: database is locked");
    const errors: unknown[] = [];
    const original = console.error;
    console.error = (...args: unknown[]) => errors.push(args);
    try {
      localSettings.setItem("a", "1");
      localSettings.setItem("a2", "x");
      await flushLocalSettings();
      host.failing.clear();
      localSettings.setItem("b", "2");
      await flushLocalSettings();
    } finally {
      console.error = original;
    }
    expect(errors).toHaveLength(2);
    expect(noticeTexts()).toEqual([
      "Could not save your settings: cannot write /data/settings.db: database is locked",
    ]);
    expect(localSettings.getItem("a")).toBe("1");
    expect(host.store.get("b")).toBe("2");
  });

  test("a store that cannot be loaded is told with its reason and path; nothing goes to a second store", async () => {
    host.failing.set(
      "plugin:store|load",
      "cannot open /data/zenlark/settings.db: unable to open database file",
    );
    const original = console.error;
    console.error = () => undefined;
    try {
      await initLocalSettings();
    } finally {
      console.error = original;
    }
    expect(noticeTexts()).toEqual([
      "Could not load your settings: cannot open /data/zenlark/settings.db: unable to open " +
        "database file. Changes you make now are kept only until Zenlark closes.",
    ]);
    localSettings.setItem("zenlark_theme", "dark");
    expect(localSettings.getItem("zenlark_theme")).toBe("dark");
    await flushLocalSettings();
    expect(localStorage.length).toBe(0);
    expect(host.calls.map((c) => c.command)).toEqual(["plugin:store|load"]);
  });
});
