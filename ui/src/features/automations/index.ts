// Automations: no view yet; the store keeps the records, and tabs that edit
// a new one follow it to its Gateway id.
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
}
