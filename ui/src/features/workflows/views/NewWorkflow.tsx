import { PageHeader } from "../../../components";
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
    <div className="zl-page">
      <PageHeader title="New Workflow" />
      <WorkflowEditor onSaved={saved} />
    </div>
  );
}
