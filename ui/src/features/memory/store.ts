// The local memory store: the user's role, a local list of memory items and
// the recent activity, each written through to the Local settings store.
import { create } from "zustand";
import { localSettings, type LocalSettings } from "../../platform/settings/local-settings";

const KEY_ENTRIES = "zenlark_memory";
const KEY_ROLE = "zenlark_user_role";
const KEY_ACTIVITY = "zenlark_activity";
const MOST_ACTIVITY = 50;

export interface NewLocalMemoryItem {
  source: string;
  title: string;
  [member: string]: unknown;
}

export interface LocalMemoryItem extends NewLocalMemoryItem {
  id: string;
}

export type ActivityItem = Record<string, unknown>;

export interface LocalMemoryState {
  entries: LocalMemoryItem[];
  userRole: string;
  recentActivity: ActivityItem[];
  addEntry(item: NewLocalMemoryItem): void;
  removeEntry(id: string): void;
  setUserRole(role: string): void;
  addActivity(item: ActivityItem): void;
}

function list<T>(value: unknown): T[] {
  return Array.isArray(value) ? (value as T[]) : [];
}

export function createLocalMemoryStore(settings: LocalSettings = localSettings) {
  const role = settings.readJson<unknown>(KEY_ROLE, "");
  return create<LocalMemoryState>()((set, get) => ({
    entries: list<LocalMemoryItem>(settings.readJson<unknown>(KEY_ENTRIES, [])),
    userRole: typeof role === "string" ? role : "",
    recentActivity: list<ActivityItem>(settings.readJson<unknown>(KEY_ACTIVITY, [])),
    addEntry(item) {
      const added: LocalMemoryItem = { ...item, id: crypto.randomUUID() };
      const entries = [
        ...get().entries.filter((e) => !(e.source === item.source && e.title === item.title)),
        added,
      ];
      settings.writeJson(KEY_ENTRIES, entries);
      set({ entries });
    },
    removeEntry(id) {
      const entries = get().entries.filter((e) => e.id !== id);
      settings.writeJson(KEY_ENTRIES, entries);
      set({ entries });
    },
    setUserRole(userRole) {
      settings.writeJson(KEY_ROLE, userRole);
      set({ userRole });
    },
    addActivity(item) {
      const recentActivity = [item, ...get().recentActivity].slice(0, MOST_ACTIVITY);
      settings.writeJson(KEY_ACTIVITY, recentActivity);
      set({ recentActivity });
    },
  }));
}

export const useLocalMemory = createLocalMemoryStore();
