// Packs: the view is still to come.
import { Package } from "lucide-react";
import { registerFeature } from "../../app/registry";
import { openTab } from "../../app/tabs-store";

const open = () => openTab("packs", "Packs");

export { packs } from "./api";

export function register(): void {
  registerFeature({
    nav: [{ label: "Packs", icon: Package, open }],
  });
}
