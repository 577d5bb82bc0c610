// The menu bar's entries and what each does. Features' entries go to fixed
// places: File's top, the end of View, and Help's top.
import type { MenuSlot } from "../../app/registry";
import { matchesShortcut, type MenuEntry } from "../../components";
import { DOCUMENTATION_URL } from "../defaults";
import { openExternal } from "../../platform/bridge/open-external";
import { usePreferencesStore } from "../../app/preferences-store";
import { useSessionStore } from "../session-store";
import { openTab } from "../../app/tabs-store";
import { closeWindow } from "./window-actions";
import { hasBridge } from "../../platform/bridge/bridge";

export interface MenuDefinition {
  title: string;
  entries: MenuEntry[];
}

const SEPARATOR: MenuEntry = { kind: "separator" };

// execCommand is deprecated but remains the only way to drive the web
// view's own editing of whatever currently holds the selection.
function edit(command: string): void {
  document.execCommand(command);
}

export interface FrameDialogs {
  openAbout(): void;
  openShortcuts(): void;
}

export function buildMenus(
  theme: string,
  dialogs: FrameDialogs,
  contributed: Record<MenuSlot, MenuEntry[]>,
): MenuDefinition[] {
  const prefs = usePreferencesStore.getState();
  return [
    {
      title: "File",
      entries: [
        ...contributed.file,
        { label: "New Tab", hint: "Ctrl+T", onSelect: () => openTab("chat", "New Chat") },
        SEPARATOR,
        { label: "Settings", onSelect: () => openTab("settings", "Settings") },
        SEPARATOR,
        { label: "Sign Out", onSelect: () => void useSessionStore.getState().logout() },
        ...(hasBridge()
          ? [{ label: "Exit", hint: "Alt+F4", passive: true, onSelect: () => void closeWindow() }]
          : []),
      ],
    },
    {
      title: "Edit",
      entries: [
        { label: "Cut", passive: true, hint: "Ctrl+X", onSelect: () => edit("cut") },
        { label: "Copy", passive: true, hint: "Ctrl+C", onSelect: () => edit("copy") },
        { label: "Paste", passive: true, hint: "Ctrl+V", onSelect: () => edit("paste") },
        SEPARATOR,
        { label: "Select All", passive: true, hint: "Ctrl+A", onSelect: () => edit("selectAll") },
      ],
    },
    {
      title: "View",
      entries: [
        // The zoom keys work on every view, the sign-in too, so the root view
        // handles them.
        { label: "Zoom In", hint: "Ctrl+=", passive: true, onSelect: prefs.zoomIn },
        { label: "Zoom Out", hint: "Ctrl+-", passive: true, onSelect: prefs.zoomOut },
        { label: "Reset Zoom", hint: "Ctrl+0", passive: true, onSelect: prefs.resetZoom },
        SEPARATOR,
        theme === "dark"
          ? { label: "Light Mode", onSelect: () => prefs.setTheme("light") }
          : { label: "Dark Mode", onSelect: () => prefs.setTheme("dark") },
        ...(contributed.view.length > 0 ? [SEPARATOR, ...contributed.view] : []),
      ],
    },
    {
      title: "Help",
      entries: [
        ...contributed.help,
        { label: "Documentation", onSelect: () => void openExternal(DOCUMENTATION_URL) },
        { label: "Keyboard Shortcuts", onSelect: dialogs.openShortcuts },
        SEPARATOR,
        { label: "About Zenlark", onSelect: dialogs.openAbout },
      ],
    },
  ];
}

/** Runs the entry whose shortcut was pressed; true when one did. */
export function runShortcut(menus: MenuDefinition[], e: KeyboardEvent): boolean {
  for (const menu of menus) {
    for (const entry of menu.entries) {
      if (entry.kind === "separator" || !entry.hint || entry.passive) continue;
      if (!matchesShortcut(entry.hint, e)) continue;
      e.preventDefault();
      entry.onSelect();
      return true;
    }
  }
  return false;
}
