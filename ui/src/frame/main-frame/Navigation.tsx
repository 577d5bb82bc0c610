import {
  Bot,
  Building2,
  ChevronDown,
  ChevronRight,
  Cog,
  Compass,
  Inbox,
  Link2,
  MessageSquare,
  Package,
  Pin,
  PinOff,
  Plug,
  Server,
  Settings,
  ShieldCheck,
  Sparkles,
  Store,
  Workflow,
  Brain,
  type LucideIcon,
} from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { localSettings } from "../../platform/settings/local-settings";
import { useSearchStore } from "../search-store";
import { openTab } from "../../app/tabs-store";
import { useRegistry, type NavSectionKey } from "../../app/registry";

export const NAV_PINNED_KEY = "zl_nav_pinned";
const CLOSE_DELAY_MS = 200;

type NavItem =
  | { label: string; icon: LucideIcon; open: () => void }
  | { label: string; icon: LucideIcon; section: NavSectionKey };

const ITEMS: NavItem[] = [
  { label: "Inbox", icon: Inbox, open: () => openTab("inbox", "Inbox") },
  { label: "Chat", icon: MessageSquare, open: () => openTab("chat", "New Chat") },
  { label: "Entities", icon: Building2, section: "entities" },
  { label: "Links", icon: Link2, section: "links" },
  { label: "Connectors", icon: Plug, section: "tools" },
  { label: "Assistants", icon: Bot, section: "assistants" },
  { label: "Engines", icon: Cog, section: "engines" },
  {
    label: "Workflows",
    icon: Workflow,
    open: () => openTab("workflow", "Workflows", { list: true }),
  },
  { label: "Approvals", icon: ShieldCheck, open: () => openTab("approvals", "Approvals") },
  { label: "Memory", icon: Brain, open: () => openTab("memory", "Memory") },
  { label: "Skills", icon: Sparkles, open: () => openTab("skill", "Skills") },
  { label: "Packs", icon: Package, open: () => openTab("packs", "Packs") },
  { label: "Vuzuze", icon: Store, open: () => openTab("marketplace", "Vuzuze") },
  { label: "Dado Daved", icon: Compass, open: () => openTab("guide", "Dado Daved") },
  { label: "Gateway Admin", icon: Server, open: () => openTab("admin", "Gateway Admin") },
];

const INITIALLY_EXPANDED = ["entities", "links", "tools", "assistants", "engines", "workflows"];

export function Navigation() {
  const [pinned, setPinned] = useState(() => localSettings.getItem(NAV_PINNED_KEY) === "1");
  const [hovering, setHovering] = useState(false);
  const [expanded, setExpanded] = useState<Set<string>>(() => new Set(INITIALLY_EXPANDED));
  const closeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const sections = useRegistry((r) => r.sections);
  const query = useSearchStore((s) => s.query);
  const open = pinned || hovering;

  useEffect(
    () => () => {
      if (closeTimer.current) clearTimeout(closeTimer.current);
    },
    [],
  );

  const enter = () => {
    if (closeTimer.current) clearTimeout(closeTimer.current);
    closeTimer.current = null;
    setHovering(true);
  };
  const leave = () => {
    if (closeTimer.current) clearTimeout(closeTimer.current);
    closeTimer.current = setTimeout(() => {
      closeTimer.current = null;
      setHovering(false);
    }, CLOSE_DELAY_MS);
  };
  const togglePinned = () => {
    localSettings.setItem(NAV_PINNED_KEY, pinned ? "0" : "1");
    setPinned(!pinned);
  };
  const toggleSection = (key: string) =>
    setExpanded((current) => {
      const next = new Set(current);
      if (next.has(key)) next.delete(key);
      else next.add(key);
      return next;
    });

  return (
    <div className={`zl-nav-slot${pinned ? " zl-nav-slot-pinned" : ""}`}>
      <nav
        className={`zl-nav${open ? " zl-nav-open" : ""}${open && !pinned ? " zl-nav-floating" : ""}`}
        aria-label="Navigation"
        onMouseEnter={enter}
        onMouseLeave={leave}
        onFocus={enter}
        onBlur={(e) => {
          if (!e.currentTarget.contains(e.relatedTarget as Node | null)) leave();
        }}
      >
        <div className="zl-nav-items">
          {ITEMS.map((item) => {
            const Icon = item.icon;
            if ("open" in item) {
              return (
                <button
                  key={item.label}
                  type="button"
                  className="zl-nav-item"
                  title={open ? undefined : item.label}
                  onClick={item.open}
                >
                  <Icon size={16} aria-hidden="true" />
                  <span className="zl-nav-label">{item.label}</span>
                </button>
              );
            }
            const isExpanded = expanded.has(item.section);
            const Section = sections[item.section];
            const Arrow = isExpanded ? ChevronDown : ChevronRight;
            return (
              <div key={item.label} className="zl-nav-section">
                <button
                  type="button"
                  className="zl-nav-item"
                  title={open ? undefined : item.label}
                  aria-expanded={isExpanded}
                  onClick={() => toggleSection(item.section)}
                >
                  <Icon size={16} aria-hidden="true" />
                  <span className="zl-nav-label">{item.label}</span>
                  <Arrow className="zl-nav-arrow" size={12} aria-hidden="true" />
                </button>
                {open && isExpanded && Section && (
                  <div className="zl-nav-list">
                    <Section filter={query} />
                  </div>
                )}
              </div>
            );
          })}
        </div>
        <div className="zl-nav-footer">
          <button
            type="button"
            className={`zl-nav-item${pinned ? " zl-nav-item-accent" : ""}`}
            title={pinned ? "Unpin sidebar" : "Pin sidebar open"}
            aria-pressed={pinned}
            onClick={togglePinned}
          >
            {pinned ? (
              <PinOff size={16} aria-hidden="true" />
            ) : (
              <Pin size={16} aria-hidden="true" />
            )}
            <span className="zl-nav-label">{pinned ? "Unpin sidebar" : "Pin open"}</span>
          </button>
          <button
            type="button"
            className="zl-nav-item"
            title={open ? undefined : "Settings"}
            onClick={() => openTab("settings", "Settings")}
          >
            <Settings size={16} aria-hidden="true" />
            <span className="zl-nav-label">Settings</span>
          </button>
        </div>
      </nav>
    </div>
  );
}
