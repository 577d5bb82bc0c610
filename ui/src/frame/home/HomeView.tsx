import { createElement } from "react";
import { useRegistry } from "../../app/registry";
import { useTabsStore } from "../../app/tabs-store";
import { Card, LazySlot } from "../../components";
import { ProductMark } from "../brand";
import "./home.css";

/** The content of every chat tab: the chat itself lives in the panel below. */
export function HomeView() {
  const addTab = useTabsStore((s) => s.addTab);
  const cards = useRegistry((r) => r.homeCards);
  const sections = useRegistry((r) => r.homeSections);
  return (
    <div className="zl-home">
      <ProductMark size={56} className="zl-mark-large" />
      <h1>Welcome to Zenlark</h1>
      <p className="zl-home-lead">
        Your AI workbench. Chat below, explore skills, or connect your tools.
      </p>
      <div className="zl-home-cards">
        {cards.map((card) => (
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
      <LazySlot>{sections.map((section, i) => createElement(section, { key: i }))}</LazySlot>
    </div>
  );
}
