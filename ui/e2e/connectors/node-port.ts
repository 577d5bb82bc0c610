// The host's child-process operations done with Node's child_process, for
// running the connector flows without a window. Output is decoded as a
// stream, so a character split between two reads arrives whole, as the
// host delivers it.
import { spawn, type ChildProcess } from "node:child_process";
import type { ProcessPort } from "../../src/features/connectors/mcp-client";

export function nodeProcessPort(): ProcessPort & { killAll(): void } {
  const children = new Map<number, ChildProcess>();
  return {
    spawn(program, args, options, onEvent) {
      return new Promise((resolve, reject) => {
        const child = spawn(program, args, {
          env: { ...process.env, ...options.env },
          stdio: "pipe",
        });
        child.once("error", reject);
        child.once("spawn", () => {
          children.set(child.pid!, child);
          const out = new TextDecoder();
          const err = new TextDecoder();
          child.stdout!.on("data", (b: Buffer) =>
            onEvent({ event: "Stdout", payload: out.decode(b, { stream: true }) }),
          );
          child.stderr!.on("data", (b: Buffer) =>
            onEvent({ event: "Stderr", payload: err.decode(b, { stream: true }) }),
          );
          child.stdin!.on("error", (e) => onEvent({ event: "Error", payload: e.message }));
          child.once("exit", (code, signal) => {
            children.delete(child.pid!);
            onEvent({ event: "Terminated", payload: { code, signal } });
          });
          resolve(child.pid!);
        });
      });
    },
    stdinWrite(pid, buffer) {
      const child = children.get(pid);
      if (!child) return Promise.reject(new Error(`no child ${pid}`));
      return new Promise((resolve, reject) =>
        child.stdin!.write(buffer, (e) => (e ? reject(e) : resolve())),
      );
    },
    async kill(pid) {
      const child = children.get(pid);
      if (!child) throw new Error(`no child ${pid}`);
      child.kill("SIGTERM");
    },
    killAll() {
      for (const child of children.values()) child.kill("SIGKILL");
    },
  };
}
