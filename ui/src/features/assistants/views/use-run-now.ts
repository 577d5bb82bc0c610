import { useState } from "react";
import { nowIso } from "../../../platform/gateway/fields";
import { appendExecution } from "../../../platform/settings/execution-log";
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
    // Only a request that went out is logged, with the model its reply names.
    const sent = { requested: false, model: "" };
    const run = async (runId: string) => {
      sent.requested = true;
      const reply = await options.run(runId);
      if (typeof reply.model === "string") sent.model = reply.model;
      return reply;
    };
    const outcome = await runSaved(id, options.kind, options.store, run, options.unsynced, nowIso);
    if (sent.requested)
      appendExecution({
        entityName: name || saved?.name || "",
        action: `${options.kind}_run`,
        model: sent.model,
        tokens: outcome.tokens ?? 0,
        status: outcome.success ? "success" : "error",
      });
    setResult(outcome);
    setRunning(false);
    announceRunEnd(options.tabId, name || saved?.name || "", outcome);
  }

  return { running, result, runNow };
}
