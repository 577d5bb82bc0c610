// The Local settings store: text keys, text values, write-through.
// With the host present the values live in the host's "store" namespace
// (a snapshot taken at load, writes sent in order); in a plain browser they
// live in the web view's own storage.

export interface LocalSettings {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
  /** Never throws: a missing, empty or unparsable value yields `fallback`. */
  readJson<T>(key: string, fallback: T): T;
  writeJson(key: string, value: unknown): void;
}

class BrowserSettings implements LocalSettings {
  getItem(key: string): string | null {
    return window.localStorage.getItem(key);
  }
  setItem(key: string, value: string): void {
    window.localStorage.setItem(key, value);
  }
  removeItem(key: string): void {
    window.localStorage.removeItem(key);
  }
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

export const localSettings: LocalSettings = new BrowserSettings();
