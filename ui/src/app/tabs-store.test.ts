import { beforeEach, describe, expect, test, vi } from "vitest";
import { displayOrder, useTabsStore, type Tab } from "./tabs-store";

const tab = (id: string, extra: Partial<Tab> = {}): Tab => ({
  id,
  type: "settings",
  title: id,
  closable: true,
  ...extra,
});
const ids = () => useTabsStore.getState().tabs.map((t) => t.id);

describe("removeTab", () => {
  beforeEach(() => {
    useTabsStore.setState({
      tabs: [tab("tab-0", { pinned: true, closable: false }), tab("a"), tab("b"), tab("c")],
      activeTabId: "b",
    });
  });

  test.each([
    ["the active middle tab activates the one to its right", "b", "b", ["tab-0", "a", "c"], "c"],
    ["the active last tab activates the new last tab", "c", "c", ["tab-0", "a", "b"], "b"],
    ["an inactive tab keeps the active one", "b", "a", ["tab-0", "b", "c"], "b"],
    ["a pinned tab is kept", "tab-0", "tab-0", ["tab-0", "a", "b", "c"], "tab-0"],
    ["an unknown id does nothing", "b", "zzz", ["tab-0", "a", "b", "c"], "b"],
  ])("%s", (_name, active, removed, remaining, nowActive) => {
    useTabsStore.setState({ activeTabId: active });
    useTabsStore.getState().removeTab(removed);
    expect(ids()).toEqual(remaining);
    expect(useTabsStore.getState().activeTabId).toBe(nowActive);
  });

  test("the only tab can never be closed, even unpinned", () => {
    useTabsStore.setState({ tabs: [tab("x")], activeTabId: "x" });
    useTabsStore.getState().removeTab("x");
    expect(ids()).toEqual(["x"]);
  });
});

test("togglePin flips pinned and makes closable the former pinned value", () => {
  useTabsStore.setState({ tabs: [tab("tab-0", { pinned: true, closable: false }), tab("a")] });
  const { togglePin } = useTabsStore.getState();
  togglePin("tab-0");
  togglePin("a");
  expect(useTabsStore.getState().tabs).toMatchObject([
    { id: "tab-0", pinned: false, closable: true },
    { id: "a", pinned: true, closable: false },
  ]);
  useTabsStore.getState().removeTab("tab-0");
  expect(ids()).toEqual(["a"]);
});

test("pinned tabs are drawn first without changing the list", () => {
  const tabs = [tab("a"), tab("b", { pinned: true }), tab("c"), tab("d", { pinned: true })];
  expect(displayOrder(tabs).map((t) => t.id)).toEqual(["b", "d", "a", "c"]);
});

test("reorderTabs moves the tab at one position to another", () => {
  useTabsStore.setState({ tabs: [tab("a"), tab("b"), tab("c"), tab("d")] });
  useTabsStore.getState().reorderTabs(0, 2);
  expect(ids()).toEqual(["b", "c", "a", "d"]);
  useTabsStore.getState().reorderTabs(3, 0);
  expect(ids()).toEqual(["d", "b", "c", "a"]);
});

test("a fresh run starts with the pinned chat tab and numbers added tabs from 1, never de-duplicating", async () => {
  vi.resetModules();
  const { useTabsStore: fresh } = await import("./tabs-store");
  expect(fresh.getState().tabs).toEqual([
    { id: "tab-0", type: "chat", title: "Chat", icon: "chat", closable: false, pinned: true },
  ]);
  const settings = { type: "settings", title: "Settings", closable: true };
  expect(fresh.getState().addTab(settings)).toBe("tab-1");
  expect(fresh.getState().addTab(settings)).toBe("tab-2");
  expect(fresh.getState().activeTabId).toBe("tab-2");
  expect(fresh.getState().tabs.filter((t) => t.title === "Settings")).toHaveLength(2);
});

test("updateTab replaces only the named members", () => {
  useTabsStore.setState({ tabs: [tab("a", { data: { x: 1 } })] });
  useTabsStore.getState().updateTab("a", { title: "Renamed" });
  expect(useTabsStore.getState().tabs[0]).toMatchObject({ title: "Renamed", data: { x: 1 } });
});
