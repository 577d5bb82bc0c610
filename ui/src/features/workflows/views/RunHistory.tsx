import { useEffect, useState } from "react";
import { Badge, EmptyState } from "../../../components";
import { workflows } from "../api";
import { duration, localDateTime, money, runVariant } from "./format";
import { RunDetail, type RunRecord } from "./RunDetail";

/** The workflow's runs as the Gateway orders them, and one run's steps beside them. */
export function RunHistory({ workflowId }: { workflowId: string }) {
  const [runs, setRuns] = useState<RunRecord[]>([]);
  const [loading, setLoading] = useState(true);
  const [selected, setSelected] = useState("");
  const [detail, setDetail] = useState<RunRecord | null>(null);

  useEffect(() => {
    let current = true;
    workflows
      .runs(workflowId)
      .then(
        (list) => current && setRuns(list as RunRecord[]),
        () => current && setRuns([]),
      )
      .finally(() => current && setLoading(false));
    return () => {
      current = false;
    };
  }, [workflowId]);

  // A failed request leaves the previous detail in place.
  const open = (runId: string) => {
    setSelected(runId);
    workflows.runDetail(workflowId, runId).then(
      (record) => setDetail(record as RunRecord),
      (failure: unknown) => console.error("[workflows] run detail failed:", failure),
    );
  };

  if (loading) return <p>Loading…</p>;
  if (runs.length === 0)
    return (
      <EmptyState
        title="No runs yet"
        description="Run the workflow from the editor to see run history here."
      />
    );
  return (
    <div className="zl-wf-history">
      <ul className="zl-wf-runs">
        {runs.map((run) => (
          <li key={run.id}>
            <button
              className={run.id === selected ? "zl-wf-run-item zl-wf-run-on" : "zl-wf-run-item"}
              onClick={() => open(run.id)}
            >
              <Badge variant={runVariant(run.status)}>{String(run.status ?? "")}</Badge>
              <span>
                {duration(run.duration_ms) === "—" ? "—" : `${duration(run.duration_ms)} ms`}
              </span>
              <span>{localDateTime(run.started_at)}</span>
              <span>
                {Number(run.tokens_total ?? 0)} tok · ${money(run.estimated_cost)}
              </span>
            </button>
          </li>
        ))}
      </ul>
      <div className="zl-wf-run-detail">
        {detail ? (
          <RunDetail
            run={detail}
            onCancel={() =>
              void workflows.cancelRun(workflowId, detail.id).then(
                () => open(detail.id),
                (failure: unknown) => console.error("[workflows] cancel failed:", failure),
              )
            }
          />
        ) : (
          <p className="zl-page-line">Select a run to view step details.</p>
        )}
      </div>
    </div>
  );
}
