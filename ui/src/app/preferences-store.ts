// Preferences store: theme, zoom and the other display preferences.
import { create } from "zustand";
import { localSettings } from "../platform/settings/local-settings";

export type Theme = "light" | "dark" | "system";

export const ZOOM_MIN = 0.7;
export const ZOOM_MAX = 2;
const ZOOM_STEP = 0.1;

const KEYS = {
  theme: "zenlark_theme",
  zoom: "zenlark_zoom",
  fontSize: "zenlark_font_size",
  sidebar: "zenlark_sidebar",
  chatHeight: "zenlark_chat_height",
} as const;

export interface PreferencesState {
  theme: Theme;
  zoom: number;
  fontSize: number;
  sidebarCollapsed: boolean;
  chatPanelHeight: number;
  setTheme(theme: Theme): void;
  zoomIn(): void;
  zoomOut(): void;
  resetZoom(): void;
  setFontSize(px: number): void;
  toggleSidebar(): void;
  setSidebarCollapsed(collapsed: boolean): void;
  setChatPanelHeight(px: number): void;
}

function readNumber(key: string, fallback: number): number {
  const text = localSettings.getItem(key);
  if (text === null || text.trim() === "") return fallback;
  const value = Number(text);
  return Number.isFinite(value) ? value : fallback;
}

function readTheme(): Theme {
  const text = localSettings.getItem(KEYS.theme);
  return text === "dark" || text === "system" || text === "light" ? text : "light";
}

export function prefersDark(): boolean {
  return typeof window.matchMedia === "function"
    ? window.matchMedia("(prefers-color-scheme: dark)").matches
    : false;
}

export function resolveTheme(theme: Theme): "light" | "dark" {
  if (theme === "system") return prefersDark() ? "dark" : "light";
  return theme;
}

export function applyTheme(theme: Theme): void {
  document.documentElement.setAttribute("data-theme", resolveTheme(theme));
}

/** Everything is sized in rem, so the root font size is the zoom. */
export function applyZoom(zoom: number): void {
  document.documentElement.style.fontSize = `${zoom * 16}px`;
}

export function zoomPercent(zoom: number): string {
  return `${Math.round(zoom * 100)}%`;
}

function storeZoom(zoom: number): void {
  // String() yields the shortest text that reads back as the same double.
  localSettings.setItem(KEYS.zoom, String(zoom));
  applyZoom(zoom);
}

export const usePreferencesStore = create<PreferencesState>()((set, get) => ({
  theme: "light",
  zoom: 1,
  fontSize: 14,
  sidebarCollapsed: false,
  chatPanelHeight: 280,

  setTheme(theme) {
    localSettings.setItem(KEYS.theme, theme);
    applyTheme(theme);
    set({ theme });
  },
  zoomIn() {
    const zoom = Math.min(get().zoom + ZOOM_STEP, ZOOM_MAX);
    storeZoom(zoom);
    set({ zoom });
  },
  zoomOut() {
    const zoom = Math.max(get().zoom - ZOOM_STEP, ZOOM_MIN);
    storeZoom(zoom);
    set({ zoom });
  },
  resetZoom() {
    storeZoom(1);
    set({ zoom: 1 });
  },
  setFontSize(px) {
    localSettings.setItem(KEYS.fontSize, String(px));
    set({ fontSize: px });
  },
  toggleSidebar() {
    get().setSidebarCollapsed(!get().sidebarCollapsed);
  },
  setSidebarCollapsed(collapsed) {
    localSettings.setItem(KEYS.sidebar, collapsed ? "collapsed" : "expanded");
    set({ sidebarCollapsed: collapsed });
  },
  setChatPanelHeight(px) {
    localSettings.setItem(KEYS.chatHeight, String(px));
    set({ chatPanelHeight: px });
  },
}));

/**
 * Reads the stored preferences once the settings snapshot is loaded and
 * applies the zoom before anything is drawn.
 */
export function initPreferencesStore(): void {
  const zoom = readNumber(KEYS.zoom, 1);
  usePreferencesStore.setState({
    theme: readTheme(),
    zoom,
    fontSize: Math.trunc(readNumber(KEYS.fontSize, 14)),
    sidebarCollapsed: localSettings.getItem(KEYS.sidebar) === "collapsed",
    chatPanelHeight: Math.trunc(readNumber(KEYS.chatHeight, 280)),
  });
  if (zoom !== 1) applyZoom(zoom);
}
