import { useEffect, useState } from "react";
import { Badge, EmptyState, PageHeader } from "../../../components";
import { workflows } from "../api";
import { patternLabel, readWorkflow, type Workflow } from "../records";
import { RunHistory } from "./RunHistory";
import { WorkflowEditor } from "./WorkflowEditor";

type Section = "editor" | "runs";

/** One workflow: its header, the editor and the run history. */
export function WorkflowDetail({ workflowId }: { workflowId: string }) {
  const [workflow, setWorkflow] = useState<Workflow | null>(null);
  const [loading, setLoading] = useState(true);
  const [section, setSection] = useState<Section>("editor");

  useEffect(() => {
    let current = true;
    workflows
      .get(workflowId)
      .then(
        (record) => current && setWorkflow(readWorkflow(record)),
        (failure: unknown) => console.error("[workflows] load failed:", failure),
      )
      .finally(() => current && setLoading(false));
    return () => {
      current = false;
    };
  }, [workflowId]);

  if (loading) return <p className="zl-page">Loading…</p>;
  if (!workflow) return <EmptyState title="Workflow not found" />;
  return (
    <div className="zl-page">
      <PageHeader
        title={workflow.name}
        line={workflow.description}
        marks={
          <>
            <Badge variant="info">{patternLabel(workflow.pattern)}</Badge>
            <Badge variant={workflow.status === "active" ? "success" : "warning"}>
              {workflow.status}
            </Badge>
          </>
        }
      >
        <code className="zl-wf-slug">{workflow.slug}</code>
      </PageHeader>
      <div className="zl-wf-subtabs" role="tablist">
        {(
          [
            ["editor", "Editor"],
            ["runs", "Run history"],
          ] as const
        ).map(([key, label]) => (
          <button
            key={key}
            role="tab"
            aria-selected={section === key}
            className={section === key ? "zl-wf-subtab zl-wf-subtab-on" : "zl-wf-subtab"}
            onClick={() => setSection(key)}
          >
            {label}
          </button>
        ))}
      </div>
      {section === "editor" ? (
        <WorkflowEditor workflow={workflow} onSaved={setWorkflow} />
      ) : (
        <RunHistory workflowId={workflow.id} />
      )}
    </div>
  );
}
