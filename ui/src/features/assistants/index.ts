// Assistants: the navigation section, the editor tab, and the notices of
// runs that end out of view. Tabs that edit a new assistant follow it to its
// Gateway id.
import { Bot } from "lucide-react";
import { registerFeature } from "../../app/registry";
import { lazyNamed } from "../../components";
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
  registerFeature({
    nav: [
      {
        label: "Assistants",
        icon: Bot,
        section: lazyNamed(() => import("./views/AssistantNavList"), "AssistantNavList"),
      },
    ],
    views: { assistant: lazyNamed(() => import("./views/AssistantEditor"), "AssistantEditor") },
    overlays: [lazyNamed(() => import("./views/RunNotices"), "RunNotices")],
  });
}
