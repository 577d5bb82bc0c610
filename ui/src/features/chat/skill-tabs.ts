// A chat tab opened for a skill binds the chat to that skill. Features that
// start such chats (the Skills view) open the tab with `skillId` in its data
// instead of reaching into the chat store, since the chat itself reads the
// skills and the two would import each other.
import { useTabsStore } from "../../app/tabs-store";
import type { ChatStore } from "./chat-store";

/** Sets the active skill as each chat tab with a `skillId` opens; returns the unsubscribe. */
export function bindSkillTabs(store: ChatStore, tabs = useTabsStore): () => void {
  return tabs.subscribe((state, previous) => {
    const known = new Set(previous.tabs.map((t) => t.id));
    for (const tab of state.tabs) {
      const skillId = tab.data?.skillId;
      if (!known.has(tab.id) && tab.type === "chat" && typeof skillId === "string")
        store.getState().setActiveSkill(skillId);
    }
  });
}
