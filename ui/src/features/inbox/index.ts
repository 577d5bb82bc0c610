// The inbox: its navigation entry, View menu entry and the two-pane reader.
import { Inbox } from "lucide-react";
import { registerFeature } from "../../app/registry";
import { lazyNamed } from "../../components";
import { openTab } from "../../app/tabs-store";

const open = () => openTab("inbox", "Inbox");

export function register(): void {
  registerFeature({
    nav: [{ label: "Inbox", icon: Inbox, open }],
    menus: { view: [{ label: "Inbox", onSelect: open }] },
    views: { inbox: lazyNamed(() => import("./views/InboxView"), "InboxView") },
  });
}
