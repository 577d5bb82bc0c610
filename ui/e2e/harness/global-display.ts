// One private X server for the whole end-to-end run, started before any test
// file and ended after the last: a server owned by a test worker could outlive
// it when the runner ends the worker with a signal.
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";

export async function setup(): Promise<() => void | Promise<void>> {
  if (process.env.DISPLAY) return () => undefined;
  // -displayfd 1 makes Xvfb pick a free display number and print it when ready.
  const server = spawn(
    "Xvfb",
    ["-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
    { stdio: ["ignore", "pipe", "ignore"] },
  );
  const display = await new Promise<string>((resolve, reject) => {
    createInterface({ input: server.stdout! }).once("line", (line) => resolve(`:${line.trim()}`));
    server.once("error", reject);
    server.once("exit", (code) => reject(new Error(`Xvfb exited (${code}) before it was ready`)));
  });
  // Test workers start after this and inherit the display.
  process.env.DISPLAY = display;
  const ended = new Promise((resolve) => server.once("exit", resolve));
  return async () => {
    server.kill("SIGTERM");
    await ended;
    delete process.env.DISPLAY;
  };
}
