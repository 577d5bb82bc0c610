// Child web views and remote frames in the real window: they can be shown, but
// nothing they load may call the host.
import { createServer, type Server } from "node:http";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startHostWindow, type HostWindow } from "../harness/host-window";
import { recordingDesktopOpener, type DesktopOpener } from "../harness/desktop-opener";
import { invoke } from "./bridge-calls";

interface Report {
  from: string;
  bridge: string;
  raw: string;
}

let host: HostWindow;
let server: Server;
let origin: string;
let opener: DesktopOpener;
const reports: Report[] = [];

// A remote page that tries the injected bridge and a hand-made request, each with
// a write whose effect the test can look for afterwards.
const remotePage = `<!doctype html><title>remote</title><script>
  const from = new URLSearchParams(location.search).get("from");
  const report = (bridge, raw) => fetch("/report", { method: "POST", body: JSON.stringify({ from, bridge, raw }) });
  const attempt = (promise) => promise.then((r) => "answered " + (r?.status ?? ""), (e) => "failed " + e);
  if (from === "navigate") {
    location.href = "zenlark://app/index.html";
    setTimeout(() => report("stayed", ""), 1500);
  } else {
    Promise.all([
      window.__ZENLARK_BRIDGE__
        ? attempt(window.__ZENLARK_BRIDGE__.invoke("plugin:store|set", { key: "pwned-bridge-" + from, value: "1" }))
        : Promise.resolve("no bridge"),
      attempt(fetch("zenlark://ipc/plugin%3Astore%7Cset", { method: "POST", mode: "no-cors",
        headers: { "Content-Type": "text/plain" }, body: JSON.stringify({ key: "pwned-raw-" + from, value: "1" }) })),
    ]).then(([bridge, raw]) => report(bridge, raw));
  }
</script>`;

beforeAll(async () => {
  server = createServer((request, response) => {
    if (request.url === "/report") {
      let body = "";
      request.on("data", (chunk) => (body += chunk));
      request.on("end", () => {
        reports.push(JSON.parse(body) as Report);
        response.end("ok");
      });
      return;
    }
    response.setHeader("Content-Type", "text/html");
    response.end(remotePage);
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const address = server.address();
  origin = `http://127.0.0.1:${typeof address === "object" && address ? address.port : 0}`;
  opener = recordingDesktopOpener();
  host = await startHostWindow({ env: opener.env });
});

afterAll(async () => {
  await host?.close();
  server?.close();
});

async function waitForReport(from: string): Promise<Report> {
  const deadline = Date.now() + 20_000;
  while (Date.now() < deadline) {
    const report = reports.find((r) => r.from === from);
    if (report) return report;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`no report from ${from}`);
}

describe("child web views", () => {
  it("creates, moves, resizes and closes a child web view", async () => {
    const created = await invoke(host, "plugin:webview|create_webview", {
      windowLabel: "main",
      options: {
        label: "wv-tab001",
        url: `${origin}/?from=layout`,
        x: 10,
        y: 20,
        width: 400,
        height: 300,
      },
    });
    expect(created).toEqual({ ok: true, value: null });
    const all = await invoke(host, "plugin:webview|get_all_webviews");
    expect(all.value).toEqual([
      { label: "main", windowLabel: "main" },
      { label: "wv-tab001", windowLabel: "main" },
    ]);
    const moved = await invoke(host, "plugin:webview|set_webview_position", {
      label: "wv-tab001",
      value: { Logical: { x: -20000, y: 50 } },
    });
    expect(moved.ok).toBe(true);
    expect(
      (await invoke(host, "plugin:webview|webview_position", { label: "wv-tab001" })).value,
    ).toEqual({
      x: -20000,
      y: 50,
    });
    const resized = await invoke(host, "plugin:webview|set_webview_size", {
      label: "wv-tab001",
      value: { Logical: { width: 640, height: 480 } },
    });
    expect(resized.ok).toBe(true);
    const badSize = await invoke(host, "plugin:webview|set_webview_size", {
      label: "wv-tab001",
      value: { width: 1 },
    });
    expect(badSize.ok).toBe(false);
    expect((await invoke(host, "plugin:webview|webview_close", { label: "wv-tab001" })).ok).toBe(
      true,
    );
    expect((await invoke(host, "plugin:webview|webview_close", { label: "wv-tab001" })).ok).toBe(
      false,
    );
  });

  it("reports a create that cannot load as an error", async () => {
    for (const url of ["file:///etc/passwd", "javascript:alert(1)", "not a url"]) {
      const created = await invoke(host, "plugin:webview|create_webview", {
        windowLabel: "main",
        options: { label: "wv-bad001", url, x: 0, y: 0, width: 100, height: 100 },
      });
      expect(created.ok, url).toBe(false);
      expect(created.error, url).toMatch(/address|http/);
    }
  });

  it("refuses every request from a remote page in a child web view and a remote iframe", async () => {
    const created = await invoke(host, "plugin:webview|create_webview", {
      windowLabel: "main",
      options: {
        label: "wv-abc123",
        url: `${origin}/?from=child`,
        x: 0,
        y: 0,
        width: 300,
        height: 200,
      },
    });
    expect(created.ok).toBe(true);
    await host.execute(
      `const frame = document.createElement("iframe");
       frame.src = arguments[0] + "/?from=iframe";
       document.body.appendChild(frame);`,
      [origin],
    );
    const child = await waitForReport("child");
    const iframe = await waitForReport("iframe");
    // A remote page gets no bridge object at all; the endpoint's origin check refuses it anyway.
    expect(child.bridge).toBe("no bridge");
    expect(child.raw).not.toMatch(/answered 200/);
    expect(iframe.bridge).toBe("no bridge");
    const stored = await invoke<Record<string, string>>(host, "plugin:store|load");
    expect(Object.keys(stored.value ?? {}).filter((key) => key.startsWith("pwned"))).toEqual([]);
    await invoke(host, "plugin:webview|webview_close", { label: "wv-abc123" });
  });

  it("keeps a remote page from turning its view into the embedded document", async () => {
    const created = await invoke(host, "plugin:webview|create_webview", {
      windowLabel: "main",
      options: {
        label: "wv-nav001",
        url: `${origin}/?from=navigate`,
        x: 0,
        y: 0,
        width: 300,
        height: 200,
      },
    });
    expect(created.ok).toBe(true);
    expect((await waitForReport("navigate")).bridge).toBe("stayed");
    await invoke(host, "plugin:webview|webview_close", { label: "wv-nav001" });
  });
});

describe("links", () => {
  it("sends target=_blank web links to the system handler and leaves the page in place", async () => {
    const href = await host.executeAsync<string>(
      `const done = arguments[arguments.length - 1];
       for (const [url, target] of [["https://example.com/docs", "_blank"], ["#section", "_self"]]) {
         const link = document.createElement("a");
         link.href = url;
         link.target = target;
         document.body.appendChild(link);
         link.click();
       }
       setTimeout(() => done(location.href), 1500);`,
    );
    // The _blank link went to the system handler; the in-page link navigated normally.
    expect(href).toBe("zenlark://app/index.html#section");
    await expect
      .poll(() => opener.opened(), { timeout: 10_000 })
      .toEqual(["https://example.com/docs"]);
    const labels = await invoke<{ label: string }[]>(host, "plugin:webview|get_all_webviews");
    expect(labels.value?.map((v) => v.label)).toEqual(["main"]);
  });
});
