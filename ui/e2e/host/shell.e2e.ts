// Child processes started through the bridge of the real host window.
import { execFileSync } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startHostWindow, type HostWindow } from "../harness/host-window";
import { repoRoot } from "../harness/processes";
import { invoke, spawnChild, waitForExit, type Outcome } from "./bridge-calls";
import { hostProcessId } from "./frame-steps";

let host: HostWindow;

beforeAll(async () => {
  host = await startHostWindow();
});

afterAll(async () => {
  await host?.close();
});

function groupMembers(group: number): number[] {
  try {
    return execFileSync("pgrep", ["-g", String(group)], { encoding: "utf8" })
      .split("\n")
      .filter(Boolean)
      .map(Number);
  } catch {
    return []; // pgrep exits 1 when nothing matches
  }
}

// The host's WebKit helper processes. (The driver and the host use the run's
// session bus; "ending the host" in window.e2e.ts checks that the host alone
// starts no bus.)
function webProcessesOf(dataDir: string): string[] {
  const found: string[] = [];
  for (const pid of readdirSync("/proc").filter((entry) => /^\d+$/.test(entry))) {
    try {
      const environment = readFileSync(`/proc/${pid}/environ`, "utf8").split("\0");
      const name = readFileSync(`/proc/${pid}/comm`, "utf8").trim();
      if (
        environment.includes(`ZENLARK_DATA_DIR=${dataDir}`) &&
        name.startsWith("WebKit") &&
        name !== "WebKitWebDriver"
      ) {
        found.push(`${pid} ${name}`);
      }
    } catch {
      // gone, or not ours to read
    }
  }
  return found;
}

async function waitUntil(condition: () => boolean, timeoutMs: number): Promise<boolean> {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (condition()) return true;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return condition();
}

describe("shell plug-in in the real window", () => {
  it("delivers a character split across two writes whole, then Terminated with the code", async () => {
    const spawned = await spawnChild(host, "sh", [
      "-c",
      "printf 'caf\\303'; sleep 0.3; printf '\\251 '; printf 'oops' >&2; exit 7",
    ]);
    expect(spawned.ok).toBe(true);
    const events = await waitForExit(host, spawned.value!);
    const stdout = events.filter((e) => e.event === "Stdout").map((e) => e.payload);
    expect(stdout.join("")).toBe("café ");
    expect(stdout.every((piece) => !String(piece).includes("\ufffd"))).toBe(true);
    expect(
      events
        .filter((e) => e.event === "Stderr")
        .map((e) => e.payload)
        .join(""),
    ).toBe("oops");
    expect(events.at(-1)).toEqual({ event: "Terminated", payload: { code: 7, signal: null } });
  });

  it("delivers a large burst of multi-byte output complete and in order", async () => {
    // 50,000 numbered lines with two- and three-byte characters, about 700 KB.
    const spawned = await spawnChild(host, "sh", ["-c", "seq 1 50000 | sed 's/$/ ü✓/'"]);
    const events = await waitForExit(host, spawned.value!, 60_000);
    const text = events
      .filter((e) => e.event === "Stdout")
      .map((e) => e.payload)
      .join("");
    const lines = text.split("\n");
    expect(lines.pop()).toBe("");
    expect(lines).toHaveLength(50_000);
    expect(lines.every((line, i) => line === `${i + 1} ü✓`)).toBe(true);
    expect(events.at(-1)).toEqual({ event: "Terminated", payload: { code: 0, signal: null } });
  });

  it("passes options.env and writes stdin unchanged; writing to an ended child fails", async () => {
    const spawned = await spawnChild(host, "sh", ["-c", 'read line; echo "$GREETING $line"'], {
      env: { GREETING: "hello" },
    });
    const pid = spawned.value!;
    expect((await invoke(host, "plugin:shell|stdin_write", { pid, buffer: "wörld\n" })).ok).toBe(
      true,
    );
    const events = await waitForExit(host, pid);
    expect(events[0]).toEqual({ event: "Stdout", payload: "hello wörld\n" });
    const late = await invoke(host, "plugin:shell|stdin_write", { pid, buffer: "again\n" });
    expect(late.ok).toBe(false);
    expect(late.error).toMatch(/no running child|ended/);
  });

  it("refuses programs outside the scope and sends no events", async () => {
    const python = await spawnChild(host, "python", ["-c", "print(1)"]);
    expect(python).toMatchObject({ ok: false });
    expect(python.error).toMatch(/not allowed/);
    const execute = await invoke(host, "plugin:shell|execute", { program: "powershell", args: [] });
    expect(execute.ok).toBe(false);
    const open = await invoke(host, "plugin:shell|open", { path: "file:///etc/passwd" });
    expect(open.ok).toBe(false);
  });

  it("execute answers the whole output, and stops a program whose output passes the limit", async () => {
    const script =
      "process.stdout.write('out\\n'); process.stderr.write('err\\n'); process.exitCode = 3";
    expect(
      await invoke(host, "plugin:shell|execute", { program: "node", args: ["-e", script] }),
    ).toEqual({ ok: true, value: { code: 3, signal: null, stdout: "out\n", stderr: "err\n" } });

    const endless =
      "const b = Buffer.alloc(1 << 20, 97); const w = () => { while (process.stdout.write(b)); process.stdout.once('drain', w); }; w()";
    const flood = await invoke(host, "plugin:shell|execute", {
      program: "node",
      args: ["-e", endless],
    });
    expect(flood.ok).toBe(false);
    expect(flood.error).toMatch(/more than 16 MiB of output and was stopped/);
  });

  it("kill ends the child's whole process tree", async () => {
    const spawned = await spawnChild(host, "sh", ["-c", "sleep 300 & echo started; wait"]);
    const pid = spawned.value!;
    await waitUntil(() => groupMembers(pid).length >= 2, 5000);
    expect(groupMembers(pid).length).toBeGreaterThanOrEqual(2);
    expect((await invoke(host, "plugin:shell|kill", { cmd: "killChild", pid })).ok).toBe(true);
    const events = await waitForExit(host, pid);
    expect(events.at(-1)?.event).toBe("Terminated");
    expect(await waitUntil(() => groupMembers(pid).length === 0, 5000)).toBe(true);
  });

  it("keeps the bridge answering while a child writes without end; kill ends it; memory stays bounded", async () => {
    const hostPid = hostProcessId(host.dataDir)!;
    const residentKb = () =>
      Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${hostPid}/status`, "utf8"))![1]);
    const before = residentKb();
    const spawned = await host.executeAsync<Outcome<number>>(
      `const done = arguments[arguments.length - 1];
       const bridge = window.__ZENLARK_BRIDGE__;
       window.__flood = { bytes: 0, end: null };
       const channel = new bridge.Channel((m) => {
         if (m.event === "Stdout") window.__flood.bytes += m.payload.length;
         if (m.event === "Terminated") window.__flood.end = m.payload;
       });
       bridge.invoke("plugin:shell|spawn", { program: "sh", args: ["-c", "exec yes"], onEvent: channel })
         .then((pid) => done({ ok: true, value: pid }), (e) => done({ ok: false, error: String(e) }));`,
    );
    expect(spawned.ok).toBe(true);
    const pid = spawned.value!;
    // Generous bounds: the machine is shared. What matters is an answer at all.
    const deadline = Date.now() + 10_000;
    while (Date.now() < deadline) {
      const asked = Date.now();
      expect(await invoke(host, "plugin:app|version")).toMatchObject({ ok: true });
      expect(Date.now() - asked).toBeLessThan(5000);
      await new Promise((resolve) => setTimeout(resolve, 500));
    }
    // The output keeps flowing to the document, well past what may be in flight at once.
    expect(await host.execute<number>("return window.__flood.bytes")).toBeGreaterThan(
      4 * 1024 * 1024,
    );
    expect(residentKb() - before).toBeLessThan(200 * 1024);

    expect((await invoke(host, "plugin:shell|kill", { cmd: "killChild", pid })).ok).toBe(true);
    await expect
      .poll(() => host.execute<unknown>("return window.__flood.end"), { timeout: 10_000 })
      .toEqual({ code: null, signal: 15 });
    expect(await waitUntil(() => groupMembers(pid).length === 0, 5000)).toBe(true);
  });

  it("leaves no process behind when the host is killed with SIGKILL", async () => {
    // npx runs the server as a grandchild of the host.
    const spawned = await spawnChild(host, "npx", ["--no-install", "mcp-server-memory"], {
      cwd: repoRoot,
    });
    expect(spawned.ok).toBe(true);
    const group = spawned.value!;
    expect(await waitUntil(() => groupMembers(group).length >= 2, 20_000)).toBe(true);
    const reporter = await spawnChild(host, "sh", ["-c", "echo $PPID"]);
    const events = await waitForExit(host, reporter.value!);
    const hostPid = Number(String(events[0].payload).trim());
    expect(hostPid).toBeGreaterThan(1);
    expect(groupMembers(group).length).toBeGreaterThanOrEqual(2);

    process.kill(hostPid, "SIGKILL");
    expect(await waitUntil(() => groupMembers(group).length === 0, 10_000)).toBe(true);
    // Nor the web and network processes.
    await waitUntil(() => webProcessesOf(host.dataDir).length === 0, 10_000);
    expect(webProcessesOf(host.dataDir)).toEqual([]);
  });
});
