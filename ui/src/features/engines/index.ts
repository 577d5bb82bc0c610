// Engines: the navigation section that lists the automations.
import { Cog } from "lucide-react";
import { registerFeature } from "../../app/registry";
import { lazyNamed } from "../../components";

export function register(): void {
  registerFeature({
    nav: [
      {
        label: "Engines",
        icon: Cog,
        section: lazyNamed(() => import("../automations/views"), "AutomationNavList"),
      },
    ],
  });
}
