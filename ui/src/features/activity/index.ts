// Activity: the run history, opened from the navigation and the View menu
// into one tab that is reused while it is open.
import { History } from "lucide-react";
import { registerFeature } from "../../app/registry";
import { lazyNamed } from "../../components";
import { openTab, useTabsStore } from "../../app/tabs-store";

export function openActivity(): void {
  const tabs = useTabsStore.getState();
  const open = tabs.tabs.find((t) => t.type === "activity");
  if (open) tabs.setActiveTab(open.id);
  else openTab("activity", "Activity");
}

export function register(): void {
  registerFeature({
    nav: [{ label: "Activity", icon: History, open: openActivity }],
    views: { activity: lazyNamed(() => import("./views/ActivityView"), "ActivityView") },
    menus: { view: [{ label: "Activity", onSelect: openActivity }] },
  });
}
