// Assistants: the navigation section, the editor tab, and the notices of
// runs that end out of view. Tabs that edit a new assistant follow it to its
// Gateway id.
import { Bot } from "lucide-react";
import { registerFeature } from "../../app/registry";
import { retargetTabs } from "../../app/tabs-store";
import { useAssistants } from "./store";
import { AssistantEditor } from "./views/AssistantEditor";
import { AssistantNavList } from "./views/AssistantNavList";
import { RunNotices } from "./views/RunNotices";
import "./views/editors.css";

export { assistants } from "./api";
export type { Assistant, NewAssistant, TriggerConfig } from "./records";
export { createAssistantStore, restoreWebhookSecrets, useAssistants } from "./store";
export { EditorNavList } from "./views/EditorNavList";
export { useRunNow } from "./views/use-run-now";
export {
  Card as EditorCard,
  EditorHeader,
  RunDot,
  RunResultCard,
  ToolToggles,
  toggled,
} from "./views/parts";

/** Keeps the tabs that edit a new assistant on it once the Gateway gives it an id. Returns the unsubscribe. */
export function followAssistantTabs(store = useAssistants): () => void {
  return store.onIdReplaced((from, to) => retargetTabs("assistantId", from, to));
}

export function register(): void {
  followAssistantTabs();
  registerFeature({
    nav: [{ label: "Assistants", icon: Bot, section: AssistantNavList }],
    views: { assistant: AssistantEditor },
    overlays: [RunNotices],
  });
}
