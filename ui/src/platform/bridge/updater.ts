// The updater interface of the bridge, loaded on demand by the update check.
import { invoke } from "./bridge";

export interface UpdateDescription {
  version: string;
  currentVersion: string;
  date?: string | null;
  body?: string | null;
}

/** Null when no newer version is offered. */
export async function checkForUpdate(): Promise<UpdateDescription | null> {
  const result = await invoke<UpdateDescription | null>("plugin:updater|check", {});
  return result ?? null;
}
