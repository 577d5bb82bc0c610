// Asks the host's updater whether a newer version is offered. Only logs:
// the document never downloads or installs.
import { hasBridge } from "../../platform/bridge/bridge";

export const FIRST_CHECK_MS = 5000;
export const CHECK_INTERVAL_MS = 86_400_000;

export async function checkForUpdates(): Promise<void> {
  try {
    const { checkForUpdate } = await import("../../platform/bridge/updater");
    const update = await checkForUpdate();
    if (update) console.log(`[updater] new version ${update.version} available`);
  } catch (error) {
    console.warn("[updater] check failed:", error);
  }
}

/** Starts the schedule when the host is present; returns the stop function. */
export function scheduleUpdateChecks(check: () => Promise<void> = checkForUpdates): () => void {
  if (!hasBridge()) return () => {};
  let interval: ReturnType<typeof setInterval> | undefined;
  const first = setTimeout(() => {
    void check();
    interval = setInterval(() => void check(), CHECK_INTERVAL_MS);
  }, FIRST_CHECK_MS);
  return () => {
    clearTimeout(first);
    if (interval) clearInterval(interval);
  };
}
