// What the features contribute to the frame. The frame draws only what is
// registered here, so it knows no feature; a feature reaches the frame only
// through registerFeature. Contributions keep the order of the calls, which
// app/features.ts makes in its listed order.
import type { LucideIcon } from "lucide-react";
import type { ComponentType } from "react";
import { create } from "zustand";
import { isLazyView, type MenuEntry } from "../components";
import { onSignedIn, onUnload, type Duty } from "./lifecycle";
import { useTabsStore, type Tab } from "./tabs-store";

/** A tab's view gets the tab it is shown for. */
export type TabView = ComponentType<{ tab: Tab }>;

/** A navigation section's list, filtered by the title bar's search text. */
export type NavList = ComponentType<{ filter: string }>;

/** One web tab per open "webview" tab, alive while the tab is open. */
export type WebTab = ComponentType<{ tabId: string; url: string; title: string; active: boolean }>;

/**
 * A navigation entry: a button that opens something, or a section that
 * folds open to show its list (a section without a list shows only its head).
 */
export type NavEntry =
  | { label: string; icon: LucideIcon; open(): void }
  | { label: string; icon: LucideIcon; section: NavList | null };

/** The menu-bar menus that take feature entries, each at one fixed place. */
export type MenuSlot = "file" | "view" | "help";

/** A start card of the Home view: it opens a closable tab. */
export interface HomeCard {
  title: string;
  description: string;
  type: string;
  tabTitle: string;
}

export interface Feature {
  nav?: NavEntry[];
  /** Tab views by tab type. */
  views?: Record<string, TabView>;
  menus?: Partial<Record<MenuSlot, MenuEntry[]>>;
  homeCards?: HomeCard[];
  /** Drawn below the Home view's start cards. */
  homeSections?: ComponentType[];
  /** Drawn in the status bar between the connection state and the version. */
  statusItems?: ComponentType[];
  /** The panel below the tab area, shown on every tab; the last one registered wins. */
  panel?: ComponentType;
  webTab?: WebTab;
  /** Drawn above the main frame (each decides itself whether to show anything). */
  overlays?: ComponentType[];
  /** Extra cards of the Settings view, between "Appearance" and "About". */
  settingsCards?: ComponentType[];
  /** Runs each time the user becomes signed in. */
  onSignedIn?: Duty;
  /** Runs when the document unloads. */
  onUnload?: Duty;
}

export interface Registry {
  nav: NavEntry[];
  views: Record<string, TabView>;
  menus: Record<MenuSlot, MenuEntry[]>;
  homeCards: HomeCard[];
  homeSections: ComponentType[];
  statusItems: ComponentType[];
  panel: ComponentType | null;
  webTab: WebTab | null;
  overlays: ComponentType[];
  settingsCards: ComponentType[];
  /** Features are still arriving: a tab type nobody registered yet may yet be. */
  registering: boolean;
}

export const EMPTY_REGISTRY: Registry = {
  nav: [],
  views: {},
  menus: { file: [], view: [], help: [] },
  homeCards: [],
  homeSections: [],
  statusItems: [],
  panel: null,
  webTab: null,
  overlays: [],
  settingsCards: [],
  registering: false,
};

export const useRegistry = create<Registry>()(() => EMPTY_REGISTRY);

function merged(r: Registry, feature: Feature): Registry {
  const menus = { ...r.menus };
  for (const slot of Object.keys(feature.menus ?? {}) as MenuSlot[])
    menus[slot] = [...menus[slot], ...(feature.menus?.[slot] ?? [])];
  return {
    nav: [...r.nav, ...(feature.nav ?? [])],
    views: { ...r.views, ...feature.views },
    menus,
    homeCards: [...r.homeCards, ...(feature.homeCards ?? [])],
    homeSections: [...r.homeSections, ...(feature.homeSections ?? [])],
    statusItems: [...r.statusItems, ...(feature.statusItems ?? [])],
    panel: feature.panel ?? r.panel,
    webTab: feature.webTab ?? r.webTab,
    overlays: [...r.overlays, ...(feature.overlays ?? [])],
    settingsCards: [...r.settingsCards, ...(feature.settingsCards ?? [])],
    registering: r.registering,
  };
}

// What the start shows (the restored tab's view, the panel under it) is
// fetched the moment it is registered, beside the features still arriving.
function preloadShown(feature: Feature): void {
  const { tabs, activeTabId } = useTabsStore.getState();
  const active = tabs.find((t) => t.id === activeTabId);
  for (const view of [active && feature.views?.[active.type], feature.panel])
    if (view && isLazyView(view)) view.preload();
}

/** Adds a feature's contributions after those already registered; the frame redraws. */
export function registerFeature(feature: Feature): void {
  preloadShown(feature);
  useRegistry.setState((r) => merged(r, feature));
  if (feature.onSignedIn) onSignedIn(feature.onSignedIn);
  if (feature.onUnload) onUnload(feature.onUnload);
}
