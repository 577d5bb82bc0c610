// The host's settings store and secrets, across a restart of the real window.
import { afterAll, describe, expect, it } from "vitest";
import { startHostWindow, type HostWindow } from "../harness/host-window";
import { makeTempDir, removeTempDir } from "../harness/processes";
import { invoke } from "./bridge-calls";

const dataDir = makeTempDir("host-store");
let host: HostWindow | undefined;

afterAll(async () => {
  await host?.close();
  removeTempDir(dataDir);
});

describe("store and secrets in the real window", () => {
  it("keeps store values across a restart of the host", async () => {
    host = await startHostWindow({ dataDir });
    expect(await invoke(host, "plugin:store|load")).toEqual({ ok: true, value: {} });
    // Sent without waiting: the host applies them in arrival order.
    const results = await host.executeAsync<unknown[]>(
      `const done = arguments[arguments.length - 1];
       const { invoke } = window.__ZENLARK_BRIDGE__;
       Promise.all([
         invoke("plugin:store|set", { key: "theme", value: "dark" }),
         invoke("plugin:store|set", { key: "zenlark.session", value: '{"apiKey":"ü"}' }),
         invoke("plugin:store|set", { key: "theme", value: "light" }),
         invoke("plugin:store|set", { key: "temporary", value: "x" }),
         invoke("plugin:store|remove", { key: "temporary" }),
       ]).then(done, (error) => done(String(error)));`,
    );
    expect(results).toEqual([null, null, null, null, null]);
    const badValue = await invoke(host, "plugin:store|set", { key: "n", value: 5 });
    expect(badValue.ok).toBe(false);
    await host.close();

    host = await startHostWindow({ dataDir });
    expect(await invoke(host, "plugin:store|load")).toEqual({
      ok: true,
      value: { theme: "light", "zenlark.session": '{"apiKey":"ü"}' },
    });
  });

  it("keeps secrets for the run when no secret service answers", async () => {
    const secretsHost = host!;
    expect(await invoke(secretsHost, "plugin:secrets|get", { name: "api-key" })).toEqual({
      ok: true,
      value: null,
    });
    expect(
      (await invoke(secretsHost, "plugin:secrets|set", { name: "api-key", value: "zk-secret" })).ok,
    ).toBe(true);
    expect(await invoke(secretsHost, "plugin:secrets|get", { name: "api-key" })).toEqual({
      ok: true,
      value: "zk-secret",
    });
    expect((await invoke(secretsHost, "plugin:secrets|delete", { name: "api-key" })).ok).toBe(true);
    expect((await invoke(secretsHost, "plugin:secrets|get", { name: "api-key" })).value).toBeNull();
    expect((await invoke(secretsHost, "plugin:secrets|get", { name: "" })).ok).toBe(false);
  });
});
