// Gateway administration: provider and model, usage, the Gateway's
// governance (data-loss rules, budget, keys) and the audit.
import { Server } from "lucide-react";
import { registerFeature } from "../../app/registry";
import { lazyNamed } from "../../components";
import { openTab } from "../../app/tabs-store";

const open = () => openTab("admin", "Gateway Admin");

export { session } from "./api";

export function register(): void {
  registerFeature({
    nav: [{ label: "Gateway Admin", icon: Server, open }],
    views: { admin: lazyNamed(() => import("./views/AdminView"), "AdminView") },
    menus: { view: [{ label: "Gateway Admin", onSelect: open }] },
  });
}
