// The chat feature: the panel under every tab, and the Home view as the
// content of chat tabs.
import { HomeView } from "../../frame/home/HomeView";
import { registerChatPanel, registerView } from "../../app/registry";
import { ChatPanel } from "./views/ChatPanel";

registerChatPanel(ChatPanel);
registerView("chat", HomeView);

export { useChatStore } from "./use-chat-store";
export { turnEngine } from "./services";
