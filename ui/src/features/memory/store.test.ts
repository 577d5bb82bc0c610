import { expect, test } from "vitest";
import type { LocalSettings } from "../../platform/settings/local-settings";
import { createLocalMemoryStore } from "./store";

function settings(
  initial: Record<string, string> = {},
): LocalSettings & { values: Map<string, string> } {
  const values = new Map(Object.entries(initial));
  return {
    values,
    getItem: (k) => values.get(k) ?? null,
    setItem: (k, v) => void values.set(k, v),
    removeItem: (k) => void values.delete(k),
    readJson<T>(k: string, fallback: T): T {
      try {
        return (JSON.parse(values.get(k) ?? "") as T) ?? fallback;
      } catch {
        return fallback;
      }
    },
    writeJson: (k, v) => void values.set(k, JSON.stringify(v)),
  };
}

test.each([
  ["null", "null"],
  ["unparsable", "{oops"],
  ["not a list", '{"a":1}'],
])("a stored %s memory list reads as empty", (_name, stored) => {
  expect(createLocalMemoryStore(settings({ zenlark_memory: stored })).getState().entries).toEqual(
    [],
  );
});

test("addEntry replaces the item with the same source and title, with a new id at the end", () => {
  const s = settings();
  const store = createLocalMemoryStore(s);
  store.getState().addEntry({ source: "chat", title: "A", note: 1 });
  store.getState().addEntry({ source: "chat", title: "B" });
  const firstId = store.getState().entries[0].id;
  store.getState().addEntry({ source: "chat", title: "A", note: 2 });
  const entries = store.getState().entries;
  expect(entries.map((e) => [e.title, e.note])).toEqual([
    ["B", undefined],
    ["A", 2],
  ]);
  expect(entries[1].id).not.toBe(firstId);
  expect(JSON.parse(s.values.get("zenlark_memory") ?? "")).toEqual(entries);
  store.getState().removeEntry(entries[0].id);
  expect(store.getState().entries.map((e) => e.title)).toEqual(["A"]);
});

test("addActivity keeps the newest 50; the role is stored as JSON text", () => {
  const s = settings();
  const store = createLocalMemoryStore(s);
  for (let i = 0; i < 60; i++) store.getState().addActivity({ n: i });
  const activity = store.getState().recentActivity;
  expect(activity).toHaveLength(50);
  expect(activity[0]).toEqual({ n: 59 });
  store.getState().setUserRole("pm");
  expect(s.values.get("zenlark_user_role")).toBe('"pm"');
  expect(createLocalMemoryStore(s).getState().userRole).toBe("pm");
});
