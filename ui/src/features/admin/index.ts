// Gateway administration: provider and model, usage, the Gateway's
// governance (data-loss rules, budget, keys) and the audit.
import { Server } from "lucide-react";
import { registerFeature } from "../../app/registry";
import { openTab } from "../../app/tabs-store";
import { AdminView } from "./views/AdminView";

const open = () => openTab("admin", "Gateway Admin");

export { session } from "./api";

export function register(): void {
  registerFeature({
    nav: [{ label: "Gateway Admin", icon: Server, open }],
    views: { admin: AdminView },
    menus: { view: [{ label: "Gateway Admin", onSelect: open }] },
  });
}
