// Dado Daved, the guide: skill recommendations by the user's role.
import { Compass } from "lucide-react";
import { registerFeature } from "../../app/registry";
import { lazyNamed } from "../../components";
import { openTab } from "../../app/tabs-store";

const open = () => openTab("guide", "Dado Daved");

export function register(): void {
  registerFeature({
    nav: [{ label: "Dado Daved", icon: Compass, open }],
    menus: { help: [{ label: "Dado Daved", onSelect: open }] },
    views: { guide: lazyNamed(() => import("./views/GuideView"), "GuideView") },
  });
}
