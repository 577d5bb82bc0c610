// Tabs store: the open tabs of the workspace and the active one.
import { create } from "zustand";

export interface Tab {
  id: string;
  type: string;
  title: string;
  icon?: string;
  closable: boolean;
  pinned?: boolean;
  data?: Record<string, unknown>;
}

export type NewTab = Omit<Tab, "id">;

export interface TabsState {
  tabs: Tab[];
  activeTabId: string;
  /** Appends and activates the tab; returns its id. Never de-duplicates. */
  addTab(tab: NewTab): string;
  removeTab(id: string): void;
  setActiveTab(id: string): void;
  updateTab(id: string, changes: Partial<Tab>): void;
  reorderTabs(from: number, to: number): void;
  togglePin(id: string): void;
}

const INITIAL_TAB: Tab = {
  id: "tab-0",
  type: "chat",
  title: "Chat",
  icon: "chat",
  closable: false,
  pinned: true,
};

let counter = 0;

export const useTabsStore = create<TabsState>()((set, get) => ({
  tabs: [INITIAL_TAB],
  activeTabId: INITIAL_TAB.id,

  addTab(tab) {
    counter += 1;
    const id = `tab-${counter}`;
    set({ tabs: [...get().tabs, { ...tab, id }], activeTabId: id });
    return id;
  },

  removeTab(id) {
    const { tabs, activeTabId } = get();
    const index = tabs.findIndex((t) => t.id === id);
    if (index < 0 || tabs[index].pinned || tabs.length <= 1) return;
    const rest = tabs.filter((t) => t.id !== id);
    if (activeTabId !== id) {
      set({ tabs: rest });
      return;
    }
    const next = rest[Math.min(index, rest.length - 1)];
    set({ tabs: rest, activeTabId: next.id });
  },

  setActiveTab(id) {
    set({ activeTabId: id });
  },

  updateTab(id, changes) {
    set({ tabs: get().tabs.map((t) => (t.id === id ? { ...t, ...changes, id } : t)) });
  },

  reorderTabs(from, to) {
    const tabs = [...get().tabs];
    if (from < 0 || from >= tabs.length || to < 0 || to >= tabs.length) return;
    const [moved] = tabs.splice(from, 1);
    tabs.splice(to, 0, moved);
    set({ tabs });
  },

  togglePin(id) {
    set({
      tabs: get().tabs.map((t) =>
        t.id === id ? { ...t, pinned: !t.pinned, closable: Boolean(t.pinned) } : t,
      ),
    });
  },
}));

/** Pinned tabs first, each group in list order. */
export function displayOrder(tabs: Tab[]): Tab[] {
  return [...tabs.filter((t) => t.pinned), ...tabs.filter((t) => !t.pinned)];
}

/** Opens a feature in a new closable tab, the way every caller does. */
export function openTab(type: string, title: string, data?: Record<string, unknown>): string {
  return useTabsStore.getState().addTab({ type, title, closable: true, ...(data ? { data } : {}) });
}

/** Points tabs whose `data[field]` names `from` at `to`, as when a record's id is replaced. */
export function retargetTabs(field: string, from: string, to: string): void {
  const tabs = useTabsStore.getState();
  for (const tab of tabs.tabs)
    if (tab.data?.[field] === from) tabs.updateTab(tab.id, { data: { ...tab.data, [field]: to } });
}
