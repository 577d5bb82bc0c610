import { beforeEach, describe, expect, it } from "vitest";
import { localSettings } from "../../platform/settings/local-settings";
import { createConnectionStore } from "./connection-store";
import { memorySecrets } from "./testing/memory-secrets";

let secrets: ReturnType<typeof memorySecrets>;
let store: ReturnType<typeof createConnectionStore>;

beforeEach(() => {
  window.localStorage.clear();
  secrets = memorySecrets();
  store = createConnectionStore(localSettings, secrets);
});

describe("connection store", () => {
  it("keeps the key and environment values out of the settings text and reads them back", async () => {
    const record = {
      name: "Files",
      type: "mcp_stdio",
      serverUrl: "npx -y fs /tmp",
      apiKey: "sk-secret-1234",
      envVars: { TOKEN: "env-secret" },
      mcpTools: ["read_file"],
    };
    await store.writeConnection("t1", record);

    const text = window.localStorage.getItem("zenlark_conn_t1")!;
    expect(text).not.toMatch(/sk-secret|env-secret|apiKey|envVars/);
    expect(JSON.parse(text)).toEqual({
      name: "Files",
      type: "mcp_stdio",
      serverUrl: "npx -y fs /tmp",
      mcpTools: ["read_file"],
    });
    await expect(store.readConnection("t1")).resolves.toEqual(record);
  });

  it("reads a record that still carries its secrets in the text and moves them out on the next write", async () => {
    window.localStorage.setItem(
      "zenlark_conn_old",
      JSON.stringify({ serverUrl: "node s.js", apiKey: "legacy-key", envVars: { A: "1" } }),
    );
    const read = await store.readConnection("old");
    expect(read).toEqual({ serverUrl: "node s.js", apiKey: "legacy-key", envVars: { A: "1" } });

    await store.writeConnection("old", { ...read!, mcpTools: [] });
    expect(window.localStorage.getItem("zenlark_conn_old")).not.toContain("legacy-key");
    await expect(store.readConnection("old")).resolves.toMatchObject({
      apiKey: "legacy-key",
      envVars: { A: "1" },
    });
  });

  it.each([
    { name: "a missing key", text: null },
    { name: "text that is not JSON", text: "{not json" },
    { name: "JSON that is not an object", text: "[1,2]" },
  ])("reads $name as no record", async ({ text }) => {
    if (text !== null) window.localStorage.setItem("zenlark_conn_x", text);
    await expect(store.readConnection("x")).resolves.toBeNull();
  });

  it("leaves the old record whole when the secrets cannot be filed", async () => {
    window.localStorage.setItem(
      "zenlark_conn_t",
      JSON.stringify({ serverUrl: "a", apiKey: "kept" }),
    );
    secrets.failWrites = true;
    await expect(store.writeConnection("t", { serverUrl: "b", apiKey: "new" })).rejects.toThrow();
    expect(JSON.parse(window.localStorage.getItem("zenlark_conn_t")!)).toEqual({
      serverUrl: "a",
      apiKey: "kept",
    });
  });

  it("a failed secret read is an error, never a record without secrets", async () => {
    await store.writeConnection("t", { serverUrl: "node s.js", apiKey: "k" });
    secrets.failReads = 1;
    await expect(store.readConnection("t")).rejects.toThrow(
      "Could not read the connection's secrets: secret service locked",
    );
    await expect(store.readConnection("t")).resolves.toEqual({
      serverUrl: "node s.js",
      apiKey: "k",
    });
  });

  const filed = { apiKey: "k", envVars: { A: "1" } };
  it.each([
    ["a write without secrets (a toggle, a rename) keeps both", { name: "Renamed" }, 0, filed],
    [
      "a new key replaces the key and keeps the environment values",
      { name: "Renamed", apiKey: "k2" },
      0,
      { ...filed, apiKey: "k2" },
    ],
    [
      "a write while the secrets cannot be read fails and changes nothing",
      { name: "Renamed", apiKey: "k2" },
      1,
      filed,
    ],
  ])("%s", async (_, write, failReads, expected) => {
    await store.writeConnection("t", {
      name: "Files",
      serverUrl: "node s.js",
      apiKey: "k",
      envVars: { A: "1" },
    });
    secrets.failReads = failReads;
    const writing = store.writeConnection("t", { serverUrl: "node s.js", ...write });
    if (failReads > 0) await expect(writing).rejects.toThrow("secret service locked");
    else await writing;
    const name = failReads > 0 ? "Files" : "Renamed";
    await expect(store.readConnection("t")).resolves.toEqual({
      name,
      serverUrl: "node s.js",
      ...expected,
    });
  });

  it("moves record and secrets to the new id, even right behind the write", async () => {
    const writing = store.writeConnection("tmp-1", { serverUrl: "node s.js", apiKey: "k" });
    const moving = store.moveConnection("tmp-1", "gw-9");
    await Promise.all([writing, moving]);

    expect(window.localStorage.getItem("zenlark_conn_tmp-1")).toBeNull();
    expect(secrets.values.has("zenlark_conn_tmp-1")).toBe(false);
    await expect(store.readConnection("gw-9")).resolves.toEqual({
      serverUrl: "node s.js",
      apiKey: "k",
    });

    await store.moveConnection("nothing-here", "gw-10");
    expect(window.localStorage.getItem("zenlark_conn_gw-10")).toBeNull();
  });
});
