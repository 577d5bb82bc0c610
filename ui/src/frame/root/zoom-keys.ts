import { usePreferencesStore } from "../../app/preferences-store";

/** Ctrl/Cmd with =, +, - or 0; the web view's own zoom is suppressed. */
export function handleZoomKey(e: KeyboardEvent): void {
  if (!(e.ctrlKey || e.metaKey) || e.altKey) return;
  const prefs = usePreferencesStore.getState();
  if (e.key === "=" || e.key === "+") prefs.zoomIn();
  else if (e.key === "-") prefs.zoomOut();
  else if (e.key === "0") prefs.resetZoom();
  else return;
  e.preventDefault();
}
