// The window buttons. Each asks the bridge's window interface (loaded on
// demand) for the current window; without the host they only warn.
import { hasBridge, invoke } from "../../platform/bridge/bridge";
import type { AppWindow } from "../../platform/bridge/window";

async function currentWindow(): Promise<AppWindow | null> {
  try {
    const { getCurrentWindow } = await import("../../platform/bridge/window");
    return getCurrentWindow();
  } catch (error) {
    console.warn("[window] window interface unavailable:", error);
    return null;
  }
}

export async function minimizeWindow(): Promise<void> {
  const win = await currentWindow();
  if (!win) {
    console.warn("[window] minimize: no window");
    return;
  }
  try {
    await win.minimize();
  } catch (error) {
    console.error("[window] minimize failed:", error);
  }
}

export async function toggleMaximizeWindow(): Promise<void> {
  const win = await currentWindow();
  if (!win) {
    console.warn("[window] toggleMaximize: no window");
    return;
  }
  try {
    await win.toggleMaximize();
  } catch (error) {
    console.error("[window] toggleMaximize failed:", error);
  }
}

/** Also the File menu's "Exit". Ending the window ends the application. */
export async function closeWindow(): Promise<void> {
  console.log("[window] close requested");
  const win = await currentWindow();
  if (!win) {
    console.warn("[window] close: no window");
    return;
  }
  try {
    if (typeof win.destroy === "function") {
      console.log("[window] calling destroy()");
      await win.destroy();
    } else {
      console.log("[window] calling close()");
      await win.close();
    }
  } catch (error) {
    console.error("[window] close path failed, falling back to invoke:", error);
    try {
      await invoke("plugin:window|close", { label: win.label });
    } catch (fallbackError) {
      console.error("[window] invoke fallback failed:", fallbackError);
    }
  }
}

/** Moves the window with the pointer; a plain browser has nothing to move. */
export async function startWindowDrag(): Promise<void> {
  if (!hasBridge()) return;
  const win = await currentWindow();
  try {
    await win?.startDragging();
  } catch (error) {
    console.error("[window] startDragging failed:", error);
  }
}
