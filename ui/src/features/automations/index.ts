// Automations: the editor tab; the "Engines" feature lists them in the
// navigation. Tabs that edit a new one follow it to its Gateway id.
import { registerFeature } from "../../app/registry";
import { lazyNamed } from "../../components";
import { retargetTabs } from "../../app/tabs-store";
import { useAutomations } from "./store";

export { automations, executions, type ExecutionRow } from "./api";
export type { Automation, Channel, NewAutomation } from "./records";
export { createAutomationStore, useAutomations } from "./store";

/** Keeps the tabs that edit a new automation on it once the Gateway gives it an id. Returns the unsubscribe. */
export function followAutomationTabs(store = useAutomations): () => void {
  return store.onIdReplaced((from, to) => retargetTabs("automationId", from, to));
}

export function register(): void {
  followAutomationTabs();
  registerFeature({
    views: { automation: lazyNamed(() => import("./views/AutomationEditor"), "AutomationEditor") },
  });
}
