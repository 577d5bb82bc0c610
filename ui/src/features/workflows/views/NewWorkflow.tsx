import { useTabsStore } from "../../../app/tabs-store";
import type { Workflow } from "../records";
import { WorkflowEditor } from "./WorkflowEditor";

/** The editor without a workflow; once saved, the tab becomes the new workflow's detail. */
export function NewWorkflow({ tabId }: { tabId: string }) {
  const saved = (workflow: Workflow) =>
    useTabsStore
      .getState()
      .updateTab(tabId, { title: workflow.name, data: { workflowId: workflow.id } });
  return (
    <div className="zl-wf">
      <h2 className="zl-wf-title">New Workflow</h2>
      <WorkflowEditor onSaved={saved} />
    </div>
  );
}
