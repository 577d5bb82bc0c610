// One web tab's child web view in the host: created outside the window, then
// moved over the content area while its tab is shown and out again after.
import { errorText } from "../../platform/error-text";

export type WebTabPhase = "loading" | "ready" | "error" | "fallback";

export interface Area {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** Where a web view waits while its tab is not shown: far outside the window. */
const AWAY = -10000;
const LABEL_ALPHABET = "abcdefghijklmnopqrstuvwxyz0123456789";

function newLabel(): string {
  const picks = crypto.getRandomValues(new Uint8Array(6));
  return "wv-" + Array.from(picks, (b) => LABEL_ALPHABET[b % LABEL_ALPHABET.length]).join("");
}

/** Runs `run` after the next two display frames (layout has settled by then); returns a cancel. */
export function afterTwoFrames(run: () => void): () => void {
  let id = requestAnimationFrame(() => {
    id = requestAnimationFrame(run);
  });
  return () => cancelAnimationFrame(id);
}

export interface ChildWebview {
  label: string;
  move(area: Area): void;
  hide(): void;
  close(): void;
}

export type CreateOutcome = { ok: true; view: ChildWebview } | { ok: false; error: string };

/**
 * Creates the child web view for `url`. The host may answer requests out of
 * order, so each placement waits for the one before; their failures are
 * ignored (the next placement corrects the place).
 */
export async function createChildWebview(url: string, tabId: string): Promise<CreateOutcome> {
  let api: typeof import("../../platform/bridge/webview");
  const label = newLabel();
  try {
    api = await import("../../platform/bridge/webview");
    console.log("[WebviewTab] Creating webview:", label, url, tabId);
  } catch (error) {
    console.error("[WebviewTab] Exception:", error);
    return { ok: false, error: `Exception: ${errorText(error)}` };
  }
  try {
    await api.createWebview(label, url, { x: AWAY, y: AWAY, width: 800, height: 600 });
  } catch (error) {
    console.error("[WebviewTab] Webview error:", error);
    return { ok: false, error: `Error: ${JSON.stringify(errorText(error))}` };
  }
  console.log("[WebviewTab] Webview created:", label);
  let queue = Promise.resolve();
  const send = (request: () => Promise<void>) => {
    queue = queue.then(request).catch(() => undefined);
  };
  return {
    ok: true,
    view: {
      label,
      move(area) {
        send(() => api.setWebviewPosition(label, Math.round(area.x), Math.round(area.y)));
        send(() => api.setWebviewSize(label, Math.round(area.width), Math.round(area.height)));
      },
      hide() {
        send(() => api.setWebviewPosition(label, AWAY, AWAY));
      },
      close() {
        console.log("[WebviewTab] Closing webview:", label);
        send(() => api.closeWebview(label));
      },
    },
  };
}
