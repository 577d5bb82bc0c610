// Approvals (quality gates and reviews): the view is still to come.
import { ShieldCheck } from "lucide-react";
import { registerFeature } from "../../app/registry";
import { openTab } from "../../app/tabs-store";

const open = () => openTab("approvals", "Approvals");

export { approvals, type GateFilter, type ReviewFilter } from "./api";

export function register(): void {
  registerFeature({
    nav: [{ label: "Approvals", icon: ShieldCheck, open }],
  });
}
