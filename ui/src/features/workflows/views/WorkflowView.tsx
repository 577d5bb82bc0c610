import type { Tab } from "../../../app/tabs-store";
import { NewWorkflow } from "./NewWorkflow";
import { WorkflowDetail } from "./WorkflowDetail";
import { WorkflowList } from "./WorkflowList";
import "./workflows.css";

/** Tab type "workflow": the list, one workflow, or a new one, by the tab's data. */
export function WorkflowView({ tab }: { tab: Tab }) {
  const workflowId = tab.data?.workflowId;
  if (typeof workflowId === "string")
    return <WorkflowDetail key={workflowId} workflowId={workflowId} />;
  if (tab.data?.newWorkflow === true) return <NewWorkflow tabId={tab.id} />;
  return <WorkflowList />;
}
