// The child web view interface of the bridge, loaded on demand by web tabs.
// Positions and sizes travel in logical pixels wrapped as {"Logical": ...}.
import { invoke } from "./bridge";
import { MAIN_WINDOW_LABEL } from "./window";

export interface WebviewPlacement {
  x: number;
  y: number;
  width: number;
  height: number;
}

export async function createWebview(
  label: string,
  url: string,
  place: WebviewPlacement,
): Promise<void> {
  await invoke<null>("plugin:webview|create_webview", {
    windowLabel: MAIN_WINDOW_LABEL,
    options: { label, url, ...place },
  });
}

export async function setWebviewPosition(label: string, x: number, y: number): Promise<void> {
  await invoke<null>("plugin:webview|set_webview_position", {
    label,
    value: { Logical: { x, y } },
  });
}

export async function setWebviewSize(label: string, width: number, height: number): Promise<void> {
  await invoke<null>("plugin:webview|set_webview_size", {
    label,
    value: { Logical: { width, height } },
  });
}

export async function closeWebview(label: string): Promise<void> {
  await invoke<null>("plugin:webview|webview_close", { label });
}
