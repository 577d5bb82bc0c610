// Calls into the real host through the document's bridge, from a WebDriver script.
import type { HostWindow } from "../harness/host-window";

export interface Outcome<T = unknown> {
  ok: boolean;
  value?: T;
  error?: string;
}

export function invoke<T = unknown>(
  host: HostWindow,
  command: string,
  args: Record<string, unknown> = {},
): Promise<Outcome<T>> {
  return host.executeAsync<Outcome<T>>(
    `const [command, args, done] = arguments;
     window.__ZENLARK_BRIDGE__.invoke(command, args).then(
       (value) => done({ ok: true, value }),
       (error) => done({ ok: false, error: String(error?.message ?? error) }));`,
    [command, args],
  );
}

export interface ChildEvent {
  event: "Stdout" | "Stderr" | "Terminated" | "Error";
  payload: unknown;
}

/** Spawns a child and keeps its channel messages on window.__events[pid]. */
export async function spawnChild(
  host: HostWindow,
  program: string,
  args: string[],
  options: Record<string, unknown> = {},
): Promise<Outcome<number>> {
  return host.executeAsync<Outcome<number>>(
    `const [program, args, options, done] = arguments;
     const bridge = window.__ZENLARK_BRIDGE__;
     const events = [];
     const channel = new bridge.Channel((message) => events.push(message));
     bridge.invoke("plugin:shell|spawn", { program, args, options, onEvent: channel }).then(
       (pid) => { (window.__events ??= {})[pid] = events; done({ ok: true, value: pid }); },
       (error) => done({ ok: false, error: String(error?.message ?? error) }));`,
    [program, args, options],
  );
}

export async function childEvents(host: HostWindow, pid: number): Promise<ChildEvent[]> {
  return host.execute<ChildEvent[]>(`return window.__events[arguments[0]];`, [pid]);
}

/** Waits until the child's channel has delivered "Terminated". */
export async function waitForExit(host: HostWindow, pid: number, timeoutMs = 20_000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const events = await childEvents(host, pid);
    if (events.some((e) => e.event === "Terminated")) return events;
    if (Date.now() > deadline)
      throw new Error(`child ${pid} did not end: ${JSON.stringify(events)}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}
