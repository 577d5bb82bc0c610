// One load of the Activity view: the executions aggregator and the workflow
// runs side by side, either one contributing nothing when it fails (a
// Gateway without workflows answers 404).
import { executions, type ExecutionRow } from "../automations";
import { workflows } from "../workflows";
import { mergeRows, type ActivityRow } from "./rows";

const WORKFLOW_RUN_LIMIT = 200;

export async function loadActivity(): Promise<ActivityRow[]> {
  const [runs, workflowRuns] = await Promise.all([
    executions.list().catch(() => [] as ExecutionRow[]),
    workflows.allRuns(WORKFLOW_RUN_LIMIT).catch(() => []),
  ]);
  return mergeRows(runs, workflowRuns as Record<string, unknown>[]);
}
