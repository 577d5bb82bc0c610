import { useState } from "react";
import { nowIso } from "../../../platform/gateway/fields";
import { announceRunEnd } from "../run-notices";
import { runSaved, type RunKind, type RunResult, type RunnableStore } from "../run-result";

/**
 * Run Now of an editor tab: runs the record the editor has just saved, keeps
 * the result card, and tells when the run ends out of view.
 */
export function useRunNow(options: {
  kind: RunKind;
  store: RunnableStore & { currentId(id: string): string };
  run(id: string): Promise<Record<string, unknown>>;
  unsynced: string;
  tabId: string;
}) {
  const [running, setRunning] = useState(false);
  const [result, setResult] = useState<RunResult | null>(null);

  async function runNow(saved: { id: string; name: string } | undefined, name: string) {
    setRunning(true);
    setResult(null);
    const id = saved ? options.store.currentId(saved.id) : null;
    const outcome = await runSaved(
      id,
      options.kind,
      options.store,
      options.run,
      options.unsynced,
      nowIso,
    );
    setResult(outcome);
    setRunning(false);
    announceRunEnd(options.tabId, name || saved?.name || "", outcome);
  }

  return { running, result, runNow };
}
