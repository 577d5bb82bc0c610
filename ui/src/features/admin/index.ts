// Gateway administration: the view is still to come.
import { Server } from "lucide-react";
import { registerFeature } from "../../app/registry";
import { openTab } from "../../app/tabs-store";

const open = () => openTab("admin", "Gateway Admin");

export function register(): void {
  registerFeature({
    nav: [{ label: "Gateway Admin", icon: Server, open }],
    menus: { view: [{ label: "Gateway Admin", onSelect: open }] },
  });
}
