import { useEffect, useState } from "react";
import { openTab } from "../../../app/tabs-store";
import { Badge, Button, EmptyState, PageHeader } from "../../../components";
import { workflows } from "../api";
import { patternLabel, readWorkflow, type Workflow } from "../records";
import { errorText, localDateTime, statusVariant } from "./format";

/** All of the tenant's workflows, read afresh on opening. */
export function WorkflowList() {
  const [list, setList] = useState<Workflow[]>([]);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState("");

  useEffect(() => {
    let current = true;
    workflows
      .list()
      .then(
        (records) => current && setList(records.map(readWorkflow)),
        (failure: unknown) => current && setError(errorText(failure)),
      )
      .finally(() => current && setLoading(false));
    return () => {
      current = false;
    };
  }, []);

  return (
    <div className="zl-page">
      <PageHeader
        title="Workflows"
        line="Multi-agent orchestration. Sequential chains, parallel fan-out, or QA-loop with retry."
      >
        <Button onClick={() => openTab("workflow", "New Workflow", { newWorkflow: true })}>
          + New Workflow
        </Button>
      </PageHeader>
      {loading ? (
        <p>Loading…</p>
      ) : (
        <>
          {error && <p className="zl-wf-error">{error}</p>}
          {list.length === 0 ? (
            <EmptyState
              title="No workflows yet"
              description="Packs ship workflows pre-built. Install marketing-agency (or author your own) to get started."
            />
          ) : (
            <WorkflowTable list={list} />
          )}
        </>
      )}
    </div>
  );
}

function WorkflowTable({ list }: { list: Workflow[] }) {
  return (
    <table className="zl-wf-table">
      <thead>
        <tr>
          <th>Name</th>
          <th>Pattern</th>
          <th>Status</th>
          <th>Steps</th>
          <th>Updated</th>
        </tr>
      </thead>
      <tbody>
        {list.map((w) => (
          <tr key={w.id} onClick={() => openTab("workflow", w.name, { workflowId: w.id })}>
            <td>{w.name}</td>
            <td>
              <Badge variant="info">{patternLabel(w.pattern)}</Badge>
            </td>
            <td>
              <Badge variant={statusVariant(w.status)}>{w.status}</Badge>
            </td>
            <td>{w.steps ? w.steps.length : "—"}</td>
            <td>{localDateTime(w.updatedAt)}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}
