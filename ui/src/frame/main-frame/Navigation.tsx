import { ChevronDown, ChevronRight, Pin, PinOff, Settings } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useRegistry } from "../../app/registry";
import { LazySlot, useCover, useDismiss } from "../../components";
import { openTab } from "../../app/tabs-store";
import { localSettings } from "../../platform/settings/local-settings";
import { useSearchStore } from "../search-store";

export const NAV_PINNED_KEY = "zl_nav_pinned";
const CLOSE_DELAY_MS = 200;

export function Navigation() {
  const [pinned, setPinned] = useState(() => localSettings.getItem(NAV_PINNED_KEY) === "1");
  const [hovering, setHovering] = useState(false);
  // Sections start folded open; the set holds the labels of folded ones.
  const [folded, setFolded] = useState<Set<string>>(() => new Set());
  const closeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const entries = useRegistry((r) => r.nav);
  const query = useSearchStore((s) => s.query);
  const open = pinned || hovering;
  const nav = useRef<HTMLElement>(null);
  useDismiss(hovering && !pinned, nav, () => {
    if (closeTimer.current) clearTimeout(closeTimer.current);
    closeTimer.current = null;
    setHovering(false);
  });
  // Unpinned, the open navigation floats over the content area.
  useCover(open && !pinned);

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
    setFolded((current) => {
      const next = new Set(current);
      if (next.has(key)) next.delete(key);
      else next.add(key);
      return next;
    });

  return (
    <div className={`zl-nav-slot${pinned ? " zl-nav-slot-pinned" : ""}`}>
      <nav
        ref={nav}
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
          {entries.map((item) => {
            const Icon = item.icon;
            if ("open" in item) {
              return (
                <button
                  key={item.label}
                  type="button"
                  className="zl-nav-item"
                  title={open ? undefined : item.label}
                  onClick={() => item.open()}
                >
                  <Icon size={16} aria-hidden="true" />
                  <span className="zl-nav-label">{item.label}</span>
                </button>
              );
            }
            const isExpanded = !folded.has(item.label);
            const Section = item.section;
            const Arrow = isExpanded ? ChevronDown : ChevronRight;
            return (
              <div key={item.label} className="zl-nav-section">
                <button
                  type="button"
                  className="zl-nav-item"
                  title={open ? undefined : item.label}
                  aria-expanded={isExpanded}
                  onClick={() => toggleSection(item.label)}
                >
                  <Icon size={16} aria-hidden="true" />
                  <span className="zl-nav-label">{item.label}</span>
                  <Arrow className="zl-nav-arrow" size={12} aria-hidden="true" />
                </button>
                {open && isExpanded && Section && (
                  <div className="zl-nav-list">
                    <LazySlot>
                      <Section filter={query} />
                    </LazySlot>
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
