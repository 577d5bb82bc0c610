// Approvals: the reviewer's queue of gated run output, with QA reviews.
import { ShieldCheck } from "lucide-react";
import { registerFeature } from "../../app/registry";
import { lazyNamed } from "../../components";
import { openTab } from "../../app/tabs-store";

const open = () => openTab("approvals", "Approvals");

export { approvals, type GateFilter, type ReviewFilter } from "./api";

export function register(): void {
  registerFeature({
    nav: [{ label: "Approvals", icon: ShieldCheck, open }],
    views: { approvals: lazyNamed(() => import("./views/ApprovalsView"), "ApprovalsView") },
  });
}
