import { MessageSquare, Trash2 } from "lucide-react";
import { useStore } from "zustand";
import { Card } from "../../components";
import { useChatServices } from "../../features/chat/services";
import { ProductMark } from "../brand";
import { relativeTime } from "../../components/relative-time";
import { useTabsStore } from "../../app/tabs-store";
import { recentConversations } from "../../features/chat/recent";
import "./home.css";

const START_CARDS = [
  {
    title: "Connect tools",
    description: "Slack, Notion, Drive...",
    type: "tools",
    tabTitle: "Tools",
  },
  { title: "Browse skills", description: "Templates & prompts", type: "skill", tabTitle: "Skills" },
  { title: "Vuzuze", description: "MCP servers & skills", type: "marketplace", tabTitle: "Vuzuze" },
] as const;

function RecentConversations() {
  const { store } = useChatServices();
  const saved = useStore(store, (s) => s.savedConversations);
  if (saved.length === 0) return null;
  const { loadConversation, deleteConversation } = store.getState();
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
              onClick={() => deleteConversation(c.id)}
            >
              <Trash2 size={14} aria-hidden="true" />
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}

/** The content of every chat tab: the chat itself lives in the panel below. */
export function HomeView() {
  const addTab = useTabsStore((s) => s.addTab);
  return (
    <div className="zl-home">
      <ProductMark size={56} className="zl-mark-large" />
      <h1>Welcome to Zenlark</h1>
      <p className="zl-home-lead">
        Your AI workbench. Chat below, explore skills, or connect your tools.
      </p>
      <div className="zl-home-cards">
        {START_CARDS.map((card) => (
          <Card
            key={card.type}
            padding="sm"
            onClick={() => addTab({ type: card.type, title: card.tabTitle, closable: true })}
          >
            <div className="zl-home-card-title">{card.title}</div>
            <div className="zl-home-card-text">{card.description}</div>
          </Card>
        ))}
      </div>
      <RecentConversations />
    </div>
  );
}
