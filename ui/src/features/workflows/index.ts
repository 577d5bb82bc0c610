// Workflows: the navigation entry opens the list; tabs of type "workflow"
// show the list, one workflow with its editor and run history, or a new one.
import { Workflow } from "lucide-react";
import { registerFeature } from "../../app/registry";
import { lazyNamed } from "../../components";
import { openTab } from "../../app/tabs-store";

const open = () => openTab("workflow", "Workflows", { list: true });

export { workflows } from "./api";

export function register(): void {
  registerFeature({
    nav: [{ label: "Workflows", icon: Workflow, open }],
    views: { workflow: lazyNamed(() => import("./views/WorkflowView"), "WorkflowView") },
  });
}
