// Dado Daved, the guide: the view is still to come.
import { Compass } from "lucide-react";
import { registerFeature } from "../../app/registry";
import { openTab } from "../../app/tabs-store";

const open = () => openTab("guide", "Dado Daved");

export function register(): void {
  registerFeature({
    nav: [{ label: "Dado Daved", icon: Compass, open }],
    menus: { help: [{ label: "Dado Daved", onSelect: open }] },
  });
}
