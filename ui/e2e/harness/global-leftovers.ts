// The run's leftover check, torn down after the run's bus and before its
// display: no process the run started may remain then, whether a test's
// child, a daemon one of them detached (a session bus, an accessibility bus,
// which an autolaunched bus keeps until its display ends), or their helpers.
import { randomUUID } from "node:crypto";
import { readFileSync } from "node:fs";
import { processesCarrying, RUN_MARKER_NAME } from "./run-processes";

function parentOf(pid: string): number {
  const stat = readFileSync(`/proc/${pid}/stat`, "latin1");
  return Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
}

// The runner and its test workers are still up while global teardown runs.
function ownWorkers(entry: string): boolean {
  const [pid, name] = entry.split(" ");
  if (Number(pid) === process.pid) return true;
  try {
    return name === "node" && parentOf(pid) === process.pid;
  } catch {
    return true;
  }
}

async function leftovers(marker: string): Promise<string[]> {
  // Processes ended by the teardown before this one may take a moment to go.
  const deadline = Date.now() + 5000;
  for (;;) {
    const left = processesCarrying(marker).filter((entry) => !ownWorkers(entry));
    if (left.length === 0 || Date.now() > deadline) return left;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

export function setup(): () => Promise<void> {
  const id = randomUUID();
  // Every process started from here on inherits it.
  process.env[RUN_MARKER_NAME] = id;
  return async () => {
    const left = await leftovers(`${RUN_MARKER_NAME}=${id}`);
    if (left.length === 0) return;
    // A teardown that throws only logs; the run must fail.
    process.exitCode = 1;
    console.error(`Processes outlived the end-to-end run:\n${left.join("\n")}`);
  };
}
