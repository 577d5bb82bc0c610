// Where features plug their views into the frame. Each feature registers
// when its module loads; the frame redraws when a registration arrives, so
// the order of imports does not matter.
import type { ComponentType } from "react";
import { create } from "zustand";
import type { Tab } from "./tabs-store";

/** A tab's view gets the tab it is shown for. */
export type TabView = ComponentType<{ tab: Tab }>;

/** A navigation section's list, filtered by the title bar's search text. */
export type NavSection = ComponentType<{ filter: string }>;

/** One web tab per open "webview" tab, alive while the tab is open. */
export type WebTab = ComponentType<{ tabId: string; url: string; title: string; active: boolean }>;

export type NavSectionKey = "entities" | "links" | "tools" | "assistants" | "engines";

interface Registry {
  views: Record<string, TabView>;
  sections: Partial<Record<NavSectionKey, NavSection>>;
  chatPanel: ComponentType | null;
  webTab: WebTab | null;
  overlays: ComponentType[];
  settingsCards: ComponentType[];
}

export const useRegistry = create<Registry>()(() => ({
  views: {},
  sections: {},
  chatPanel: null,
  webTab: null,
  overlays: [],
  settingsCards: [],
}));

export function registerView(tabType: string, view: TabView): void {
  useRegistry.setState((r) => ({ views: { ...r.views, [tabType]: view } }));
}

export function getView(tabType: string): TabView | undefined {
  return useRegistry.getState().views[tabType];
}

export function registerNavSection(key: NavSectionKey, section: NavSection): void {
  useRegistry.setState((r) => ({ sections: { ...r.sections, [key]: section } }));
}

/** The chat panel shown below the tab area on every tab. */
export function registerChatPanel(panel: ComponentType): void {
  useRegistry.setState({ chatPanel: panel });
}

export function registerWebTab(webTab: WebTab): void {
  useRegistry.setState({ webTab });
}

/** Drawn above the main frame (it decides itself whether to show anything). */
export function registerFrameOverlay(overlay: ComponentType): void {
  useRegistry.setState((r) => ({ overlays: [...r.overlays, overlay] }));
}

/** Extra cards of the Settings view, between "Workspace identity" and "About". */
export function registerSettingsCard(card: ComponentType): void {
  useRegistry.setState((r) => ({ settingsCards: [...r.settingsCards, card] }));
}
