import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { usePreferencesStore } from "../../app/preferences-store";
import { useTabsStore, type Tab } from "../../app/tabs-store";
import { EMPTY_REGISTRY, registerFeature, useRegistry, type TabView } from "../../app/registry";
import { lazyNamed } from "../../components";
import { TabBar } from "./TabBar";
import { TabHost } from "./TabHost";

const chat: Tab = {
  id: "tab-0",
  type: "chat",
  title: "Chat",
  icon: "chat",
  closable: false,
  pinned: true,
};
const tab = (id: string, type = "settings", extra: Partial<Tab> = {}): Tab => ({
  id,
  type,
  title: id,
  closable: true,
  ...extra,
});
const tabNames = () => screen.getAllByRole("tab").map((t) => t.textContent);

let shouldThrow = true;
function Fragile() {
  if (shouldThrow) throw new Error("boom in view");
  return <p>fragile view ok</p>;
}

beforeEach(() => {
  useRegistry.setState(EMPTY_REGISTRY);
  registerFeature({
    views: { settings: ({ tab }) => <p>settings view {tab.id}</p>, fragile: Fragile },
  });
  shouldThrow = true;
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

test("the tab bar is a tablist with pinned tabs first and close buttons only on closable unpinned tabs", () => {
  useTabsStore.setState({
    tabs: [chat, tab("a"), tab("b", "settings", { pinned: true, closable: false })],
    activeTabId: "a",
  });
  render(<TabBar />);
  expect(tabNames()).toEqual(["Chat", "b", "a"]);
  expect(screen.getByRole("tab", { name: /^a/ }).getAttribute("aria-selected")).toBe("true");
  expect(screen.queryByRole("button", { name: "Close Chat" })).toBeNull();
  expect(screen.queryByRole("button", { name: "Close b" })).toBeNull();
  expect(screen.getByRole("button", { name: "Close a" })).toBeTruthy();
});

test("the context menu pins and unpins; Close Tab does nothing for a pinned or the only tab", async () => {
  useTabsStore.setState({ tabs: [chat, tab("a")], activeTabId: "tab-0" });
  render(<TabBar />);
  const openMenu = (name: string) =>
    fireEvent.contextMenu(screen.getAllByRole("tab").find((t) => t.textContent === name)!);

  openMenu("Chat");
  await userEvent.click(screen.getByRole("menuitem", { name: "Close Tab" }));
  expect(tabNames()).toEqual(["Chat", "a"]);

  openMenu("Chat");
  await userEvent.click(screen.getByRole("menuitem", { name: "Unpin Tab" }));
  expect(screen.getByRole("button", { name: "Close Chat" })).toBeTruthy();

  openMenu("a");
  await userEvent.click(screen.getByRole("menuitem", { name: "Pin Tab" }));
  expect(tabNames()).toEqual(["a", "Chat"]);

  openMenu("Chat");
  await userEvent.click(screen.getByRole("menuitem", { name: "Close Tab" }));
  expect(tabNames()).toEqual(["a"]);

  openMenu("a");
  await userEvent.click(screen.getByRole("menuitem", { name: "Unpin Tab" }));
  openMenu("a");
  await userEvent.click(screen.getByRole("menuitem", { name: "Close Tab" }));
  expect(tabNames()).toEqual(["a"]);
});

test("dragging over a tab moves the dragged tab into its place at once", () => {
  useTabsStore.setState({ tabs: [chat, tab("a"), tab("b"), tab("c")], activeTabId: "a" });
  render(<TabBar />);
  const byName = (name: string) => screen.getAllByRole("tab").find((t) => t.textContent === name)!;
  fireEvent.dragStart(byName("c"), { dataTransfer: { setData() {}, effectAllowed: "" } });
  expect(byName("c").className).toContain("zl-tab-dragging");
  fireEvent.dragOver(byName("a"));
  expect(tabNames()).toEqual(["Chat", "c", "a", "b"]);
  fireEvent.dragOver(byName("b"));
  expect(tabNames()).toEqual(["Chat", "a", "b", "c"]);
  fireEvent.dragEnd(byName("c"));
  expect(byName("c").className).not.toContain("zl-tab-dragging");
});

test("the zoom controls and the new tab button", async () => {
  useTabsStore.setState({ tabs: [chat], activeTabId: "tab-0" });
  usePreferencesStore.setState({ zoom: 1 });
  render(<TabBar />);
  await userEvent.click(screen.getByTitle("Zoom in (Ctrl++)"));
  await userEvent.click(screen.getByTitle("Zoom in (Ctrl++)"));
  expect(screen.getByTitle("Reset zoom").textContent).toBe("120%");
  await userEvent.click(screen.getByTitle("Reset zoom"));
  await userEvent.click(screen.getByTitle("Zoom out (Ctrl+-)"));
  expect(screen.getByTitle("Reset zoom").textContent).toBe("90%");
  await userEvent.click(screen.getByTitle("New tab"));
  const added = useTabsStore.getState().tabs.at(-1)!;
  expect(added).toMatchObject({ type: "chat", title: "New Chat", closable: true });
  expect(useTabsStore.getState().activeTabId).toBe(added.id);
});

test("a view that throws shows the error in its own tab only, and Reload Tab draws it afresh", async () => {
  useTabsStore.setState({ tabs: [chat, tab("s"), tab("f", "fragile")], activeTabId: "f" });
  render(<TabHost />);
  const alert = screen.getByRole("alert");
  expect(within(alert).getByText("Something went wrong")).toBeTruthy();
  expect(
    within(alert).getByText("This tab encountered an error and couldn't render."),
  ).toBeTruthy();
  expect(within(alert).getByText("boom in view")).toBeTruthy();
  expect(console.error).toHaveBeenCalledWith(
    "[ErrorBoundary] Caught error:",
    expect.any(Error),
    expect.any(String),
  );

  act(() => useTabsStore.getState().setActiveTab("s"));
  expect(screen.getByText("settings view s")).toBeTruthy();
  expect(screen.queryByRole("alert")).toBeNull();

  act(() => useTabsStore.getState().setActiveTab("f"));
  expect(screen.getByRole("alert")).toBeTruthy();
  shouldThrow = false;
  await userEvent.click(screen.getByRole("button", { name: "Reload Tab" }));
  expect(screen.getByText("fragile view ok")).toBeTruthy();
});

test.each([
  ["no tab has the active id", "missing", false, "No tab selected"],
  ["a type nobody registered", "x", false, "Unknown tab type"],
  ["a type not registered while features still arrive", "x", true, "Loading"],
])("tab host: %s", (_name, active, registering, text) => {
  useRegistry.setState({ registering });
  useTabsStore.setState({ tabs: [chat, tab("x", "nobody")], activeTabId: active });
  render(<TabHost />);
  // The placeholder is a status without text; the others are text.
  expect(screen.queryByText(text) ?? screen.queryByRole("status", { name: text })).toBeTruthy();
});

test("a lazy view holds its place while it loads, is fetched once, and shows when it arrives", async () => {
  let arrive!: (module: { LateView: TabView }) => void;
  const load = vi.fn(() => new Promise<{ LateView: TabView }>((resolve) => (arrive = resolve)));
  const LateView = lazyNamed(load, "LateView");
  LateView.preload();
  registerFeature({ views: { late: LateView } });
  useTabsStore.setState({ tabs: [chat, tab("l", "late")], activeTabId: "l" });
  render(<TabHost />);
  expect(screen.getByRole("status", { name: "Loading" })).toBeTruthy();
  await act(async () => arrive({ LateView: ({ tab }) => <p>late view {tab.id}</p> }));
  expect(await screen.findByText("late view l")).toBeTruthy();
  expect(screen.queryByRole("status")).toBeNull();
  expect(load).toHaveBeenCalledTimes(1);
});

test("web tabs live for every open web tab, active or not, and go when the tab closes", () => {
  const seen: string[] = [];
  useRegistry.setState({
    webTab: ({ tabId, active, url }) => {
      seen.push(`${tabId}:${active}:${url}`);
      return null;
    },
  });
  useTabsStore.setState({
    tabs: [
      chat,
      tab("w1", "webview", { data: { url: "https://wiki.example" } }),
      tab("w2", "webview", { data: { url: "https://dash.example" } }),
      tab("w3", "webview", { data: {} }),
    ],
    activeTabId: "tab-0",
  });
  render(<TabHost />);
  expect(seen).toEqual(["w1:false:https://wiki.example", "w2:false:https://dash.example"]);
  seen.length = 0;
  act(() => useTabsStore.getState().setActiveTab("w2"));
  expect(seen).toContain("w2:true:https://dash.example");
  seen.length = 0;
  act(() => useTabsStore.getState().removeTab("w1"));
  expect(seen.some((s) => s.startsWith("w1"))).toBe(false);
  useRegistry.setState({ webTab: null });
});
