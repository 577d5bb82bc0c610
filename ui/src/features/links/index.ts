// Saved links in the navigation, each opened as a web tab.
import { Link2 } from "lucide-react";
import { registerFeature } from "../../app/registry";
import { LinksNavList } from "./views/LinksNavList";
import { WebTab } from "./views/WebTab";
import "./views/links.css";

export function register(): void {
  registerFeature({
    nav: [{ label: "Links", icon: Link2, section: LinksNavList }],
    webTab: WebTab,
  });
}
