import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeAll, beforeEach, describe, expect, test, vi } from "vitest";
import { useChatStore } from "../features/chat/use-chat-store";
import { usePreferencesStore } from "./preferences-store";
import { useSearchStore } from "../frame/search-store";
import { PLACEHOLDER_USER, useSessionStore } from "../frame/session-store";
import { useTabsStore } from "./tabs-store";
import { Bot } from "lucide-react";
import { registerFeatures } from "./features";
import { registerFeature } from "./registry";
import { MainFrame } from "../frame/main-frame/MainFrame";

const lastTab = () => useTabsStore.getState().tabs.at(-1)!;

beforeAll(() => registerFeatures());

beforeEach(() => {
  localStorage.clear();
  useSessionStore.setState({ isAuthenticated: true, apiKey: "k", user: PLACEHOLDER_USER });
  usePreferencesStore.setState({ theme: "light" });
  useSearchStore.setState({ query: "" });
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "log").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("menu bar", () => {
  test("a title click opens its menu, another click closes it, hovering another title switches", async () => {
    render(<MainFrame />);
    const bar = screen.getByRole("menubar");
    await userEvent.click(within(bar).getByRole("menuitem", { name: "File" }));
    expect(screen.getByRole("menu", { name: "File" })).toBeTruthy();
    fireEvent.mouseEnter(within(bar).getByRole("menuitem", { name: "Help" }));
    expect(screen.queryByRole("menu", { name: "File" })).toBeNull();
    expect(screen.getByRole("menu", { name: "Help" })).toBeTruthy();
    await userEvent.click(within(bar).getByRole("menuitem", { name: "Help" }));
    expect(screen.queryByRole("menu")).toBeNull();
  });

  test("a press outside the title bar's left part closes the open menu", async () => {
    render(<MainFrame />);
    await userEvent.click(screen.getByRole("menuitem", { name: "Edit" }));
    fireEvent.mouseDown(screen.getByRole("tabpanel"));
    expect(screen.queryByRole("menu")).toBeNull();
  });

  test.each([
    ["File", "New Tab", { type: "chat", title: "New Chat" }],
    ["File", "Settings", { type: "settings", title: "Settings" }],
    ["View", "Inbox", { type: "inbox", title: "Inbox" }],
    ["View", "Skills", { type: "skill", title: "Skills" }],
    ["View", "Vuzuze", { type: "marketplace", title: "Vuzuze" }],
    ["View", "Gateway Admin", { type: "admin", title: "Gateway Admin" }],
    ["Help", "Dado Daved", { type: "guide", title: "Dado Daved" }],
  ])("%s › %s adds a closable tab", async (menu, entry, expected) => {
    render(<MainFrame />);
    await userEvent.click(screen.getByRole("menuitem", { name: menu }));
    await userEvent.click(screen.getByRole("menuitem", { name: new RegExp(`^${entry}`) }));
    expect(lastTab()).toMatchObject({ ...expected, closable: true });
    expect(screen.queryByRole("menu")).toBeNull();
  });

  test("entries show their hints; with theme system the View menu offers Dark Mode", async () => {
    usePreferencesStore.setState({ theme: "system" });
    render(<MainFrame />);
    await userEvent.click(screen.getByRole("menuitem", { name: "View" }));
    expect(screen.getByRole("menuitem", { name: /^Zoom In\s*Ctrl\+=$/ })).toBeTruthy();
    await userEvent.click(screen.getByRole("menuitem", { name: "Dark Mode" }));
    expect(usePreferencesStore.getState().theme).toBe("dark");
    await userEvent.click(screen.getByRole("menuitem", { name: "View" }));
    expect(screen.getByRole("menuitem", { name: "Light Mode" })).toBeTruthy();
  });

  test("File › New Chat starts a new conversation; Sign Out signs out", async () => {
    const newConversation = vi.spyOn(useChatStore.getState(), "newConversation");
    render(<MainFrame />);
    await userEvent.click(screen.getByRole("menuitem", { name: "File" }));
    await userEvent.click(screen.getByRole("menuitem", { name: /^New Chat/ }));
    expect(newConversation).toHaveBeenCalled();
    await userEvent.click(screen.getByRole("menuitem", { name: "File" }));
    await userEvent.click(screen.getByRole("menuitem", { name: "Sign Out" }));
    expect(useSessionStore.getState().isAuthenticated).toBe(false);
  });

  test("Help › About Zenlark opens the About dialog; Escape closes it", async () => {
    render(<MainFrame />);
    await userEvent.click(screen.getByRole("menuitem", { name: "Help" }));
    await userEvent.click(screen.getByRole("menuitem", { name: "About Zenlark" }));
    const dialog = screen.getByRole("dialog", { name: "About Zenlark" });
    expect(within(dialog).getByText("Version 0.1.0")).toBeTruthy();
    await userEvent.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

test("the user menu: a nameless user shows U and User; it offers Settings, the theme and Sign Out", async () => {
  useSessionStore.setState({ user: { id: "1", email: "", name: "", image: null } });
  render(<MainFrame />);
  const button = screen.getByRole("button", { name: /^Account/ });
  expect(button.textContent).toBe("U");
  await userEvent.click(button);
  const menu = screen.getByRole("menu", { name: "Account" });
  expect(within(menu).getByText("User")).toBeTruthy();
  await userEvent.click(within(menu).getByRole("menuitem", { name: "Dark Mode" }));
  expect(usePreferencesStore.getState().theme).toBe("dark");
  await userEvent.click(button);
  await userEvent.click(screen.getByRole("menuitem", { name: "Settings" }));
  expect(lastTab()).toMatchObject({ type: "settings", title: "Settings", closable: true });
  await userEvent.click(button);
  await userEvent.click(screen.getByRole("menuitem", { name: "Sign Out" }));
  expect(useSessionStore.getState().isAuthenticated).toBe(false);
});

describe("navigation", () => {
  test("opens on entry, closes 200 ms after leaving, and stays open when the pointer returns in time", () => {
    vi.useFakeTimers();
    render(<MainFrame />);
    const nav = screen.getByRole("navigation");
    fireEvent.mouseEnter(nav);
    expect(nav.className).toContain("zl-nav-open");
    fireEvent.mouseLeave(nav);
    act(() => {
      vi.advanceTimersByTime(150);
    });
    fireEvent.mouseEnter(nav);
    act(() => {
      vi.advanceTimersByTime(500);
    });
    expect(nav.className).toContain("zl-nav-open");
    fireEvent.mouseLeave(nav);
    act(() => {
      vi.advanceTimersByTime(199);
    });
    expect(nav.className).toContain("zl-nav-open");
    act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(nav.className).not.toContain("zl-nav-open");
  });

  test("the pin is saved under zl_nav_pinned and keeps the navigation open", async () => {
    render(<MainFrame />);
    await userEvent.click(screen.getByRole("button", { name: /Pin open/ }));
    expect(localStorage.getItem("zl_nav_pinned")).toBe("1");
    const nav = screen.getByRole("navigation");
    fireEvent.mouseLeave(nav);
    expect(nav.className).toContain("zl-nav-open");
    await userEvent.click(screen.getByRole("button", { name: /Unpin sidebar/ }));
    expect(localStorage.getItem("zl_nav_pinned")).toBe("0");
  });

  test("section lists show while open and expanded, filtered by the search box", async () => {
    localStorage.setItem("zl_nav_pinned", "1");
    registerFeature({
      nav: [
        {
          label: "Agents",
          icon: Bot,
          section: ({ filter }) => <p>agents filtered by “{filter}”</p>,
        },
      ],
    });
    render(<MainFrame />);
    expect(screen.getByText("agents filtered by “”")).toBeTruthy();
    await userEvent.type(screen.getByRole("searchbox", { name: "Search..." }), "tri");
    expect(screen.getByText("agents filtered by “tri”")).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: "Clear search" }));
    expect(useSearchStore.getState().query).toBe("");
    await userEvent.click(screen.getByRole("button", { name: "Agents" }));
    expect(screen.queryByText(/agents filtered/)).toBeNull();
  });

  test.each([
    ["Inbox", { type: "inbox", title: "Inbox" }],
    ["Chat", { type: "chat", title: "New Chat" }],
    ["Workflows", { type: "workflow", title: "Workflows", data: { list: true } }],
    ["Approvals", { type: "approvals", title: "Approvals" }],
    ["Memory", { type: "memory", title: "Memory" }],
    ["Packs", { type: "packs", title: "Packs" }],
    ["Gateway Admin", { type: "admin", title: "Gateway Admin" }],
  ])("%s opens its tab", async (label, expected) => {
    localStorage.setItem("zl_nav_pinned", "1");
    render(<MainFrame />);
    await userEvent.click(
      within(screen.getByRole("navigation")).getByRole("button", { name: label }),
    );
    expect(lastTab()).toMatchObject({ ...expected, closable: true });
  });
});

test("status bar: signed-in state, the model's display name and the message count", () => {
  useChatStore.setState({ currentModel: "gpt-4o-mini", messages: [] });
  render(<MainFrame />);
  const status = screen.getByRole("contentinfo");
  expect(status.textContent).toContain("Connected");
  expect(status.textContent).toContain("gpt 4o");
  expect(status.textContent).toContain("0 msg");
  expect(status.textContent).toContain("Zenlark v0.1.0");
});

test("in a browser tab there are no window buttons and no Exit", async () => {
  render(<MainFrame />);
  for (const name of ["Minimize", "Maximize", "Close"])
    expect(screen.queryByRole("button", { name })).toBeNull();
  await userEvent.click(screen.getByRole("menuitem", { name: "File" }));
  const file = screen.getByRole("menu", { name: "File" });
  expect(within(file).queryByRole("menuitem", { name: /Exit/ })).toBeNull();
  expect(within(file).getByRole("menuitem", { name: /Sign Out/ })).toBeTruthy();
});

test("the Home view's start cards open closable tabs", async () => {
  const before = useTabsStore.getState().tabs.length;
  render(<MainFrame />);
  for (const card of [/Connect tools/, /Browse skills/, /Vuzuze/]) {
    act(() => useTabsStore.getState().setActiveTab("tab-0"));
    await userEvent.click(within(screen.getByRole("tabpanel")).getByRole("button", { name: card }));
  }
  expect(
    useTabsStore
      .getState()
      .tabs.slice(before)
      .map((t) => [t.type, t.title, t.closable]),
  ).toEqual([
    ["tools", "Tools", true],
    ["skill", "Skills", true],
    ["marketplace", "Vuzuze", true],
  ]);
});
