// The menu bar's entries and what each does. Features' entries go to fixed
// places: File's top, the end of View, and Help's top.
import type { MenuSlot } from "../../app/registry";
import type { MenuEntry } from "../../components";
import { DOCUMENTATION_URL } from "../defaults";
import { openExternal } from "../open-external";
import { usePreferencesStore } from "../../app/preferences-store";
import { useSessionStore } from "../session-store";
import { openTab } from "../../app/tabs-store";
import { closeWindow } from "./window-actions";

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

export function buildMenus(
  theme: string,
  openAbout: () => void,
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
        { label: "Exit", hint: "Alt+F4", onSelect: () => void closeWindow() },
      ],
    },
    {
      title: "Edit",
      entries: [
        { label: "Cut", hint: "Ctrl+X", onSelect: () => edit("cut") },
        { label: "Copy", hint: "Ctrl+C", onSelect: () => edit("copy") },
        { label: "Paste", hint: "Ctrl+V", onSelect: () => edit("paste") },
        SEPARATOR,
        { label: "Select All", hint: "Ctrl+A", onSelect: () => edit("selectAll") },
      ],
    },
    {
      title: "View",
      entries: [
        { label: "Zoom In", hint: "Ctrl+=", onSelect: prefs.zoomIn },
        { label: "Zoom Out", hint: "Ctrl+-", onSelect: prefs.zoomOut },
        { label: "Reset Zoom", hint: "Ctrl+0", onSelect: prefs.resetZoom },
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
        SEPARATOR,
        { label: "About Zenlark", onSelect: openAbout },
      ],
    },
  ];
}
