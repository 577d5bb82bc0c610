// Vuzuze, the catalogue of MCP servers and skill templates to add to the
// workspace, with skills shared as Markdown files.
import { Store } from "lucide-react";
import { registerFeature } from "../../app/registry";
import { lazyNamed } from "../../components";
import { openTab } from "../../app/tabs-store";

const open = () => openTab("marketplace", "Vuzuze");

export { marketplace, skillMarketplace, type MarketplaceFilter } from "./api";

export function register(): void {
  registerFeature({
    nav: [{ label: "Vuzuze", icon: Store, open }],
    views: { marketplace: lazyNamed(() => import("./views/VuzuzeView"), "VuzuzeView") },
    menus: { view: [{ label: "Vuzuze", onSelect: open }] },
    homeCards: [
      {
        title: "Vuzuze",
        description: "MCP servers & skills",
        type: "marketplace",
        tabTitle: "Vuzuze",
      },
    ],
  });
}
