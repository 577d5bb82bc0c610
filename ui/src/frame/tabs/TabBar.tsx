import { Minus, Pin, Plus, X } from "lucide-react";
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { Menu } from "../../components";
import { usePreferencesStore, zoomPercent } from "../../app/preferences-store";
import { displayOrder, useTabsStore, type Tab } from "../../app/tabs-store";

interface ContextMenuState {
  tabId: string;
  x: number;
  y: number;
}

export function TabBar() {
  const tabs = useTabsStore((s) => s.tabs);
  const activeTabId = useTabsStore((s) => s.activeTabId);
  const { setActiveTab, removeTab, reorderTabs, togglePin, addTab } = useTabsStore.getState();
  const zoom = usePreferencesStore((s) => s.zoom);
  const { zoomIn, zoomOut, resetZoom } = usePreferencesStore.getState();
  const [dragging, setDragging] = useState<string | null>(null);
  const [menu, setMenu] = useState<ContextMenuState | null>(null);
  const strip = useRef<HTMLDivElement>(null);
  const ordered = displayOrder(tabs);

  useEffect(() => {
    if (!menu) return;
    const close = (e: MouseEvent) => {
      if (!(e.target as Element).closest?.(".zl-tab-menu")) setMenu(null);
    };
    document.addEventListener("mousedown", close);
    return () => document.removeEventListener("mousedown", close);
  }, [menu]);

  // Moves the dragged tab to the place of the tab under the pointer at once;
  // positions are looked up afresh each time, so later moves start from
  // wherever the dragged tab now stands.
  const dragOver = (target: Tab) => {
    if (!dragging || dragging === target.id) return;
    const list = useTabsStore.getState().tabs;
    const from = list.findIndex((t) => t.id === dragging);
    const to = list.findIndex((t) => t.id === target.id);
    if (from >= 0 && to >= 0 && from !== to) reorderTabs(from, to);
  };

  const onKeyDown = (e: KeyboardEvent, tab: Tab) => {
    const index = ordered.findIndex((t) => t.id === tab.id);
    const focusAt = (i: number) => {
      const next = ordered[(i + ordered.length) % ordered.length];
      setActiveTab(next.id);
      strip.current?.querySelector<HTMLElement>(`[data-tab-id="${next.id}"]`)?.focus();
    };
    if (e.key === "ArrowRight") focusAt(index + 1);
    else if (e.key === "ArrowLeft") focusAt(index - 1);
    else if (e.key === "Home") focusAt(0);
    else if (e.key === "End") focusAt(ordered.length - 1);
    else if (e.key === "Delete" && tab.closable && !tab.pinned) removeTab(tab.id);
    else if (e.key === "ContextMenu" || (e.key === "F10" && e.shiftKey)) {
      const box = (e.currentTarget as HTMLElement).getBoundingClientRect();
      setMenu({ tabId: tab.id, x: box.left, y: box.bottom });
    } else return;
    e.preventDefault();
  };

  const menuTab = menu ? tabs.find((t) => t.id === menu.tabId) : undefined;

  return (
    <div className="zl-tabbar">
      <div className="zl-tabs" role="tablist" aria-label="Open tabs" ref={strip}>
        {ordered.map((tab) => {
          const active = tab.id === activeTabId;
          const showClose = tab.closable && !tab.pinned;
          return (
            <div
              key={tab.id}
              id={`tab-${tab.id}`}
              data-tab-id={tab.id}
              role="tab"
              aria-selected={active}
              tabIndex={active ? 0 : -1}
              draggable
              className={`zl-tab${active ? " zl-tab-active" : ""}${tab.pinned ? " zl-tab-pinned" : ""}${
                dragging === tab.id ? " zl-tab-dragging" : ""
              }`}
              onClick={() => setActiveTab(tab.id)}
              onKeyDown={(e) => onKeyDown(e, tab)}
              onContextMenu={(e) => {
                e.preventDefault();
                setMenu({ tabId: tab.id, x: e.clientX, y: e.clientY });
              }}
              onDragStart={(e) => {
                e.dataTransfer.effectAllowed = "move";
                e.dataTransfer.setData("text/plain", tab.id);
                setDragging(tab.id);
              }}
              onDragOver={(e) => {
                e.preventDefault();
                dragOver(tab);
              }}
              onDrop={(e) => e.preventDefault()}
              onDragEnd={() => setDragging(null)}
            >
              {tab.pinned && <Pin className="zl-tab-pin" size={11} aria-label="Pinned" />}
              {tab.title && <span className="zl-tab-title">{tab.title}</span>}
              {showClose && (
                <button
                  type="button"
                  className="zl-tab-close"
                  aria-label={`Close ${tab.title}`}
                  tabIndex={-1}
                  onClick={(e) => {
                    e.stopPropagation();
                    removeTab(tab.id);
                  }}
                >
                  <X size={12} aria-hidden="true" />
                </button>
              )}
            </div>
          );
        })}
      </div>
      <div className="zl-tabbar-tools">
        <button
          type="button"
          className="zl-tool-btn"
          title="Zoom out (Ctrl+-)"
          aria-label="Zoom out"
          onClick={zoomOut}
        >
          <Minus size={13} aria-hidden="true" />
        </button>
        <button type="button" className="zl-zoom-value" title="Reset zoom" onClick={resetZoom}>
          {zoomPercent(zoom)}
        </button>
        <button
          type="button"
          className="zl-tool-btn"
          title="Zoom in (Ctrl++)"
          aria-label="Zoom in"
          onClick={zoomIn}
        >
          <Plus size={13} aria-hidden="true" />
        </button>
        <span className="zl-tabbar-sep" aria-hidden="true" />
        <button
          type="button"
          className="zl-tool-btn"
          title="New tab"
          aria-label="New tab"
          onClick={() => addTab({ type: "chat", title: "New Chat", closable: true })}
        >
          <Plus size={15} aria-hidden="true" />
        </button>
      </div>
      {menu && menuTab && (
        <Menu
          label="Tab"
          className="zl-tab-menu"
          style={{ position: "fixed", left: menu.x, top: menu.y }}
          autoFocus
          onClose={() => setMenu(null)}
          entries={[
            {
              label: menuTab.pinned ? "Unpin Tab" : "Pin Tab",
              onSelect: () => togglePin(menuTab.id),
            },
            { label: "Close Tab", danger: true, onSelect: () => removeTab(menuTab.id) },
          ]}
        />
      )}
    </div>
  );
}
