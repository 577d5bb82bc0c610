import * as v from "valibot";
import { get, post, resource } from "../../platform/gateway/resource";
import { GatewayRecord, Run } from "../../platform/gateway/records";
import { assistants } from "../assistants";

export const automations = {
  ...resource("/automations", GatewayRecord),
  activate: post("/automations/{id}/activate", GatewayRecord),
  pause: post("/automations/{id}/pause", GatewayRecord),
  run: post("/automations/{id}/run", Run),
  runs: get("/automations/{id}/runs", v.array(Run)),
};

export interface ExecutionRow extends Run {
  kind: "automation" | "assistant";
  name: string;
  parentId: string;
}

const EXECUTION_LIMIT = 200;

async function runsOf(
  parents: GatewayRecord[],
  kind: ExecutionRow["kind"],
  fetchRuns: (id: string) => Promise<Run[]>,
): Promise<ExecutionRow[]> {
  const lists = await Promise.all(
    parents.map(async (parent) => {
      const id = String(parent.id);
      const runs = await fetchRuns(id).catch(() => [] as Run[]);
      return runs.map((run) => ({ ...run, kind, name: String(parent.name ?? ""), parentId: id }));
    }),
  );
  return lists.flat();
}

function startedAt(row: ExecutionRow): number {
  const time = row.started_at ? Date.parse(row.started_at) : NaN;
  return Number.isNaN(time) ? -Infinity : time;
}

/** Assistant and automation runs merged, newest first, at most 200. */
export const executions = {
  async list(): Promise<ExecutionRow[]> {
    const [automationList, assistantList] = await Promise.all([
      automations.list().catch(() => [] as GatewayRecord[]),
      assistants.list().catch(() => [] as GatewayRecord[]),
    ]);
    const automationRows = await runsOf(automationList, "automation", automations.runs);
    const assistantRows = await runsOf(assistantList, "assistant", assistants.runs);
    return [...automationRows, ...assistantRows]
      .sort((a, b) => startedAt(b) - startedAt(a))
      .slice(0, EXECUTION_LIMIT);
  },
};
