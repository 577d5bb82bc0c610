// Assistants: the navigation section's list is still to come; the store
// keeps the records, and tabs that edit a new one follow it to its Gateway id.
import { Bot } from "lucide-react";
import { registerFeature } from "../../app/registry";
import { retargetTabs } from "../../app/tabs-store";
import { useAssistants } from "./store";

export { assistants } from "./api";
export type { Assistant, NewAssistant, TriggerConfig } from "./records";
export { createAssistantStore, restoreWebhookSecrets, useAssistants } from "./store";

/** Keeps the tabs that edit a new assistant on it once the Gateway gives it an id. Returns the unsubscribe. */
export function followAssistantTabs(store = useAssistants): () => void {
  return store.onIdReplaced((from, to) => retargetTabs("assistantId", from, to));
}

export function register(): void {
  followAssistantTabs();
  registerFeature({ nav: [{ label: "Assistants", icon: Bot, section: null }] });
}
