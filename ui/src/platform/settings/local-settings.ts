// The Local settings store: text keys, text values, write-through.
// With the host present the values live in the host's "store" namespace
// (a snapshot taken at load, writes sent in order); in a plain browser they
// live in the web view's own storage. When the host's store cannot be read,
// values are kept in memory for the run and the user is told: writing them
// to the web view's storage instead would split the settings between two
// places, and the next start would show the older ones.
import { hasBridge, onHostEvent } from "../bridge/bridge";
import { loadStore, storeRemove, storeSet } from "../bridge/store";
import { reportStorageProblem } from "./storage-status";
import { errorText } from "../error-text";

export interface LocalSettings {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
  /** Never throws: a missing, empty or unparsable value yields `fallback`. */
  readJson<T>(key: string, fallback: T): T;
  writeJson(key: string, value: unknown): void;
}

abstract class SettingsBase implements LocalSettings {
  abstract getItem(key: string): string | null;
  abstract setItem(key: string, value: string): void;
  abstract removeItem(key: string): void;

  readJson<T>(key: string, fallback: T): T {
    const text = this.getItem(key);
    if (!text) return fallback;
    try {
      return JSON.parse(text) as T;
    } catch {
      return fallback;
    }
  }
  writeJson(key: string, value: unknown): void {
    this.setItem(key, JSON.stringify(value));
  }
}

class MemorySettings extends SettingsBase {
  private readonly values = new Map<string, string>();

  getItem(key: string): string | null {
    return this.values.get(key) ?? null;
  }
  setItem(key: string, value: string): void {
    this.values.set(key, value);
  }
  removeItem(key: string): void {
    this.values.delete(key);
  }
}

class BrowserSettings extends SettingsBase {
  getItem(key: string): string | null {
    return window.localStorage.getItem(key);
  }
  setItem(key: string, value: string): void {
    window.localStorage.setItem(key, value);
  }
  removeItem(key: string): void {
    window.localStorage.removeItem(key);
  }
}

/**
 * Reads come from the snapshot, which every write updates at once, so the
 * document sees its own writes immediately (and keeps them for the run when
 * the host cannot store them). The host applies requests in
 * arrival order but answers them asynchronously; chaining each write behind
 * the previous one keeps a set followed by a remove of the same key from
 * ever landing the other way round.
 */
export class HostSettings extends SettingsBase {
  private readonly values: Map<string, string>;
  private pending: Promise<void> = Promise.resolve();

  constructor(snapshot: Record<string, string>) {
    super();
    this.values = new Map(Object.entries(snapshot));
  }

  getItem(key: string): string | null {
    return this.values.get(key) ?? null;
  }
  setItem(key: string, value: string): void {
    this.values.set(key, value);
    this.enqueue(key, () => storeSet(key, value));
  }
  removeItem(key: string): void {
    this.values.delete(key);
    this.enqueue(key, () => storeRemove(key));
  }

  /** Resolves once every write made so far has been acknowledged by the host. */
  flush(): Promise<void> {
    return this.pending;
  }

  private enqueue(key: string, write: () => Promise<void>): void {
    this.pending = this.pending.then(write).catch((error: unknown) => {
      console.error(`[settings] writing "${key}" failed:`, error);
      reportStorageProblem("settings-write", `Could not save your settings: ${errorText(error)}`);
    });
  }
}

let active: LocalSettings = new BrowserSettings();

/**
 * Forwards to the store chosen by `initLocalSettings`, so modules may keep
 * a reference to `localSettings` taken before start-up finished.
 */
export const localSettings: LocalSettings = {
  getItem: (key) => active.getItem(key),
  setItem: (key, value) => active.setItem(key, value),
  removeItem: (key) => active.removeItem(key),
  readJson: (key, fallback) => active.readJson(key, fallback),
  writeJson: (key, value) => active.writeJson(key, value),
};

/** Awaited before the first render: with the host, loads its snapshot. Never throws. */
export async function initLocalSettings(): Promise<void> {
  if (!hasBridge()) {
    active = new BrowserSettings();
    return;
  }
  let snapshot: Record<string, string>;
  try {
    snapshot = await loadStore();
  } catch (error) {
    console.error("[settings] loading failed:", error);
    active = new MemorySettings();
    reportStorageProblem(
      "settings-load",
      `Could not load your settings: ${errorText(error)}. ` +
        "Changes you make now are kept only until Zenlark closes.",
    );
    return;
  }
  const settings = new HostSettings(snapshot);
  active = settings;
  // However the application ends, the host waits for this before it does.
  onHostEvent("before-exit", () => settings.flush());
}

/** Resolves when every write so far is durable (at once in a browser). */
export function flushLocalSettings(): Promise<void> {
  return active instanceof HostSettings ? active.flush() : Promise.resolve();
}
