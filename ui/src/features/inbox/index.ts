// The inbox: its navigation entry, View menu entry and the two-pane reader.
import { Inbox } from "lucide-react";
import { registerFeature } from "../../app/registry";
import { openTab } from "../../app/tabs-store";
import { InboxView } from "./views/InboxView";

const open = () => openTab("inbox", "Inbox");

export function register(): void {
  registerFeature({
    nav: [{ label: "Inbox", icon: Inbox, open }],
    menus: { view: [{ label: "Inbox", onSelect: open }] },
    views: { inbox: InboxView },
  });
}
