import { MessageSquare, Trash2 } from "lucide-react";
import { useStore } from "zustand";
import { relativeTime } from "../../../components/relative-time";
import { recentConversations } from "../recent";
import { useChatServices } from "../services";
import { offerUndo } from "../../../app/undo-notice";
import "./recent.css";

/** The Home view's list of the latest saved conversations; nothing when there are none. */
export function RecentConversations() {
  const { store } = useChatServices();
  const saved = useStore(store, (s) => s.savedConversations);
  if (saved.length === 0) return null;
  const { loadConversation } = store.getState();
  const remove = (id: string) => {
    const state = store.getState();
    const index = state.savedConversations.findIndex((c) => c.id === id);
    if (index < 0) return;
    const entry = state.savedConversations[index];
    const wasActive = state.activeConversationId === id;
    state.deleteConversation(id);
    offerUndo("Conversation deleted", () =>
      store.getState().restoreConversation(entry, index, wasActive),
    );
  };
  return (
    <section className="zl-home-recent" aria-labelledby="zl-home-recent-title">
      <h2 id="zl-home-recent-title">Recent Conversations</h2>
      <ul>
        {recentConversations(saved).map((c) => (
          <li key={c.id} className="zl-home-recent-row">
            <button
              type="button"
              className="zl-home-recent-open"
              onClick={() => loadConversation(c.id)}
            >
              <MessageSquare size={14} aria-hidden="true" />
              <span className="zl-home-recent-title">{c.title}</span>
              <time dateTime={c.updatedAt}>{relativeTime(c.updatedAt)}</time>
            </button>
            <button
              type="button"
              className="zl-home-recent-delete"
              title="Delete conversation"
              aria-label={`Delete conversation ${c.title}`}
              onClick={() => remove(c.id)}
            >
              <Trash2 size={14} aria-hidden="true" />
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}
