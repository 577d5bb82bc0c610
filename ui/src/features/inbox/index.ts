// The inbox: its navigation entry and View menu entry; the view is still to come.
import { Inbox } from "lucide-react";
import { registerFeature } from "../../app/registry";
import { openTab } from "../../app/tabs-store";

const open = () => openTab("inbox", "Inbox");

export function register(): void {
  registerFeature({
    nav: [{ label: "Inbox", icon: Inbox, open }],
    menus: { view: [{ label: "Inbox", onSelect: open }] },
  });
}
