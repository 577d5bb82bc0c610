// Vuzuze, the marketplace of MCP servers and skills: the view is still to come.
import { Store } from "lucide-react";
import { registerFeature } from "../../app/registry";
import { openTab } from "../../app/tabs-store";

const open = () => openTab("marketplace", "Vuzuze");

export { marketplace, skillMarketplace, type MarketplaceFilter } from "./api";

export function register(): void {
  registerFeature({
    nav: [{ label: "Vuzuze", icon: Store, open }],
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
