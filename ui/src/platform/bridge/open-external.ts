// Opens an address outside the document: the system's handler through the
// host, else a new browser window.
import { hasBridge } from "./bridge";
import { open } from "./shell";

export async function openExternal(url: string): Promise<void> {
  if (hasBridge()) {
    try {
      await open(url);
      return;
    } catch (error) {
      console.warn("[App] opening through the host failed:", error);
    }
  }
  window.open(url, "_blank", "noopener,noreferrer");
}
