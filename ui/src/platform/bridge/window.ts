// The window interface of the bridge. Loaded on demand (the title bar's
// buttons and drag region are the only users), so it stays out of the
// start-up bundle.
import { hasBridge, invoke } from "./bridge";

/** The label the host gives the document's own window. */
export const MAIN_WINDOW_LABEL = "main";

export interface AppWindow {
  readonly label: string;
  minimize(): Promise<void>;
  toggleMaximize(): Promise<void>;
  destroy(): Promise<void>;
  close(): Promise<void>;
  startDragging(): Promise<void>;
}

class HostWindow implements AppWindow {
  constructor(readonly label: string) {}

  private async call(command: string): Promise<void> {
    await invoke<null>(command, { label: this.label });
  }

  minimize() {
    return this.call("plugin:window|minimize");
  }
  toggleMaximize() {
    return this.call("plugin:window|toggle_maximize");
  }
  destroy() {
    return this.call("plugin:window|destroy");
  }
  close() {
    return this.call("plugin:window|close");
  }
  startDragging() {
    return this.call("plugin:window|start_dragging");
  }
}

/** Throws when the document runs without the host. */
export function getCurrentWindow(): AppWindow {
  if (!hasBridge()) throw new Error("window interface unavailable: no host bridge");
  return new HostWindow(MAIN_WINDOW_LABEL);
}
