// Saved links in the navigation, each opened as a web tab.
import { Link2 } from "lucide-react";
import { registerFeature } from "../../app/registry";
import { lazyNamed } from "../../components";

export function register(): void {
  registerFeature({
    nav: [
      {
        label: "Links",
        icon: Link2,
        section: lazyNamed(() => import("./views/LinksNavList"), "LinksNavList"),
      },
    ],
    webTab: lazyNamed(() => import("./views/WebTab"), "WebTab"),
  });
}
