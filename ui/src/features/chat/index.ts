// The chat: the panel under every tab, its part of the Home view and of the
// status bar.
import { MessageSquare } from "lucide-react";
import { registerFeature } from "../../app/registry";
import { lazyNamed } from "../../components";
import { openTab, useTabsStore } from "../../app/tabs-store";
import { focusComposer } from "./composer-focus";
import { bindSkillTabs } from "./skill-tabs";
import { useChatStore } from "./use-chat-store";
import { ChatStatus } from "./views/ChatStatus";

export { useChatStore };

export function register(): void {
  // A chat tab coming to the front is an invitation to type.
  useTabsStore.subscribe((state, previous) => {
    if (state.activeTabId === previous.activeTabId) return;
    if (state.tabs.find((t) => t.id === state.activeTabId)?.type === "chat") focusComposer();
  });
  bindSkillTabs(useChatStore);
  registerFeature({
    nav: [{ label: "Chat", icon: MessageSquare, open: () => openTab("chat", "New Chat") }],
    menus: {
      file: [
        {
          label: "New Chat",
          hint: "Ctrl+N",
          onSelect: () => useChatStore.getState().newConversation(),
        },
      ],
      view: [{ label: "Focus Message Box", hint: "Ctrl+L", onSelect: focusComposer }],
    },
    panel: lazyNamed(() => import("./views/ChatPanel"), "ChatPanel"),
    homeSections: [lazyNamed(() => import("./views/RecentConversations"), "RecentConversations")],
    statusItems: [ChatStatus],
  });
}
