// Update checks and signed downloads against a local update host, and the
// start-up failure path, with the real host.
import { spawnSync } from "node:child_process";
import { generateKeyPairSync, sign } from "node:crypto";
import { createServer, type Server } from "node:http";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { hostBinary, startHostWindow, type HostWindow } from "../harness/host-window";
import { invoke } from "./bridge-calls";

const keys = generateKeyPairSync("ed25519");
const publicKey = keys.publicKey
  .export({ format: "der", type: "spki" })
  .subarray(-32)
  .toString("base64");
const genuine = Buffer.from("#!/bin/sh\necho new version\n");
const requests: string[] = [];
let offered: Record<string, unknown> | null = null;
let server: Server;
let host: HostWindow;
let base: string;

beforeAll(async () => {
  server = createServer((request, response) => {
    requests.push(request.url ?? "");
    if (request.url?.startsWith("/manifest/")) {
      if (!offered) {
        response.statusCode = 204;
        response.end();
        return;
      }
      response.setHeader("Content-Type", "application/json");
      response.end(JSON.stringify(offered));
      return;
    }
    if (request.url === "/package") {
      response.end(genuine);
      return;
    }
    response.statusCode = 404;
    response.end();
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const address = server.address();
  base = `http://127.0.0.1:${typeof address === "object" && address ? address.port : 0}`;
  host = await startHostWindow({
    env: { ZENLARK_UPDATE_HOST: base, ZENLARK_UPDATE_PUBLIC_KEY: publicKey },
  });
});

afterAll(async () => {
  await host?.close();
  server?.close();
});

function download(rid: number) {
  return host.executeAsync<{ ok: boolean; error?: string; events: { event: string }[] }>(
    `const [rid, done] = arguments;
     const bridge = window.__ZENLARK_BRIDGE__;
     const events = [];
     const channel = new bridge.Channel((message) => events.push(message));
     bridge.invoke("plugin:updater|download", { rid, onEvent: channel }).then(
       () => setTimeout(() => done({ ok: true, events }), 200),
       (error) => done({ ok: false, error: String(error.message), events }));`,
    [rid],
  );
}

describe("updater", () => {
  it("asks the manifest endpoint with target, arch and version; no offer is null", async () => {
    expect(await invoke(host, "plugin:updater|check")).toEqual({ ok: true, value: null });
    expect(requests.at(-1)).toMatch(/^\/manifest\/linux\/[a-z0-9_]+\/0\.1\.0$/);
    offered = { version: "0.1.0", url: `${base}/package`, signature: "" };
    expect(await invoke(host, "plugin:updater|check")).toEqual({ ok: true, value: null });
  });

  it("describes a newer version and downloads it only when the signature matches", async () => {
    offered = {
      version: "0.2.0",
      date: "2026-12-01T00:00:00Z",
      body: "Faster start-up",
      url: `${base}/package`,
      signature: sign(
        null,
        Buffer.concat([genuine, Buffer.from("tampered")]),
        keys.privateKey,
      ).toString("base64"),
    };
    const forged = await invoke<{ rid: number }>(host, "plugin:updater|check");
    expect(forged.value).toMatchObject({
      version: "0.2.0",
      currentVersion: "0.1.0",
      date: "2026-12-01T00:00:00Z",
      body: "Faster start-up",
    });
    const refused = await download(forged.value!.rid);
    expect(refused.ok).toBe(false);
    expect(refused.error).toMatch(/signature does not match/);
    const notInstalled = await invoke(host, "plugin:updater|install", { rid: forged.value!.rid });
    expect(notInstalled.error).toMatch(/download and verify/);

    offered.signature = sign(null, genuine, keys.privateKey).toString("base64");
    const real = await invoke<{ rid: number }>(host, "plugin:updater|check");
    const accepted = await download(real.value!.rid);
    expect(accepted.ok).toBe(true);
    expect(accepted.events.map((e) => e.event)).toEqual(["Started", "Progress", "Finished"]);
  });

  it("a manifest the host cannot read is an error, not an update", async () => {
    offered = { version: "9.9.9" };
    const broken = await invoke(host, "plugin:updater|check");
    expect(broken.ok).toBe(false);
    expect(broken.error).toMatch(/manifest/);
  });
});

describe("start-up", () => {
  it("stops with status 101 and the running error when no display can be opened", () => {
    const env = { ...process.env };
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    const run = spawnSync(hostBinary(), [], { env, encoding: "utf8", timeout: 20_000 });
    expect(run.status).toBe(101);
    expect(run.stderr).toMatch(/^error while running Zenlark: /m);
  });
});
