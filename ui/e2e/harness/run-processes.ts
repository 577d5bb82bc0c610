// The processes that belong to one end-to-end run: everything started while
// it ran inherits the run's marker in its environment, daemons that detached
// from their parents included.
import { readdirSync, readFileSync } from "node:fs";

export const RUN_MARKER_NAME = "ZENLARK_E2E_RUN";

/** A process that has not ended; a zombie has ended, whoever reaps it. */
export function isRunning(pid: number | string): boolean {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "latin1");
    return stat.slice(stat.lastIndexOf(")") + 2)[0] !== "Z";
  } catch {
    return false;
  }
}

/** "pid name" of each running process whose environment carries `marker` (NAME=value). */
export function processesCarrying(marker: string): string[] {
  const found: string[] = [];
  for (const pid of readdirSync("/proc")) {
    if (!/^\d+$/.test(pid) || !isRunning(pid)) continue;
    try {
      if (!readFileSync(`/proc/${pid}/environ`, "latin1").split("\0").includes(marker)) continue;
      found.push(`${pid} ${readFileSync(`/proc/${pid}/comm`, "latin1").trim()}`);
    } catch {
      // Gone meanwhile, or not ours to read.
    }
  }
  return found;
}
