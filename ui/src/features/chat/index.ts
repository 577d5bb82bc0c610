// The chat: the panel under every tab, its part of the Home view and of the
// status bar.
import { MessageSquare } from "lucide-react";
import { registerFeature } from "../../app/registry";
import { openTab } from "../../app/tabs-store";
import { bindSkillTabs } from "./skill-tabs";
import { useChatStore } from "./use-chat-store";
import { ChatPanel } from "./views/ChatPanel";
import { ChatStatus } from "./views/ChatStatus";
import { RecentConversations } from "./views/RecentConversations";

export function register(): void {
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
    },
    panel: ChatPanel,
    homeSections: [RecentConversations],
    statusItems: [ChatStatus],
  });
}
