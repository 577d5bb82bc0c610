// Workflows: the navigation entry opens the list; the view is still to come.
import { Workflow } from "lucide-react";
import { registerFeature } from "../../app/registry";
import { openTab } from "../../app/tabs-store";

const open = () => openTab("workflow", "Workflows", { list: true });

export { workflows } from "./api";

export function register(): void {
  registerFeature({
    nav: [{ label: "Workflows", icon: Workflow, open }],
  });
}
