import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { StrictMode } from "react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { App } from "./App";
import { onSignedIn, onUnload } from "./lifecycle";
import { usePreferencesStore } from "./preferences-store";
import { PLACEHOLDER_USER, useSessionStore } from "../frame/session-store";
import { createFakeHost } from "../platform/testing/fake-host";

let prefersDark = false;
const listeners = new Set<() => void>();

beforeEach(() => {
  localStorage.clear();
  prefersDark = false;
  listeners.clear();
  window.matchMedia = ((query: string) => ({
    get matches() {
      return prefersDark && query.includes("dark");
    },
    addEventListener: (_type: string, fn: () => void) => listeners.add(fn),
    removeEventListener: (_type: string, fn: () => void) => listeners.delete(fn),
  })) as unknown as typeof window.matchMedia;
  useSessionStore.setState({ isAuthenticated: false, apiKey: null, user: null, restoring: false });
  usePreferencesStore.setState({ theme: "light", zoom: 1 });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const rootTheme = () => document.documentElement.dataset.theme;
const switchOs = (dark: boolean) =>
  act(() => {
    prefersDark = dark;
    listeners.forEach((fn) => fn());
  });

test("theme system follows the OS live, and stops following once another theme is chosen", () => {
  usePreferencesStore.setState({ theme: "system" });
  render(<App />);
  expect(rootTheme()).toBe("light");
  switchOs(true);
  expect(rootTheme()).toBe("dark");
  act(() => usePreferencesStore.getState().setTheme("light"));
  expect(listeners.size).toBe(0);
  switchOs(true);
  expect(rootTheme()).toBe("light");
});

test.each([
  [{ key: "=", ctrlKey: true }, "1.1"],
  [{ key: "+", ctrlKey: true, shiftKey: true }, "1.1"],
  [{ key: "-", metaKey: true }, "0.9"],
  [{ key: "0", ctrlKey: true }, "1"],
])("zoom key %o stores %s and suppresses the default", (init, stored) => {
  render(<App />);
  const event = new KeyboardEvent("keydown", { ...init, cancelable: true });
  window.dispatchEvent(event);
  expect(localStorage.getItem("zenlark_zoom")).toBe(stored);
  expect(event.defaultPrevented).toBe(true);
});

test("a key without Ctrl is left alone", () => {
  render(<App />);
  fireEvent.keyDown(window, { key: "=" });
  expect(localStorage.getItem("zenlark_zoom")).toBeNull();
});

test("signing in and out switches views at once; signed-in duties run on each sign-in", () => {
  const duty = vi.fn();
  const stop = onSignedIn(duty);
  render(<App />);
  expect(screen.getByText("Sign in to Zenlark")).toBeTruthy();
  expect(duty).not.toHaveBeenCalled();
  act(() => {
    useSessionStore.getState().setUser(PLACEHOLDER_USER);
    void useSessionStore.getState().setApiKey("k", "");
  });
  expect(screen.getByRole("menubar")).toBeTruthy();
  expect(duty).toHaveBeenCalledTimes(1);
  act(() => void useSessionStore.getState().logout());
  expect(screen.getByText("Sign in to Zenlark")).toBeTruthy();
  act(() => useSessionStore.getState().setUser(PLACEHOLDER_USER));
  expect(duty).toHaveBeenCalledTimes(2);
  stop();
});

test("while the stored key is read only the bare title bar shows; then the view the key decides", () => {
  useSessionStore.setState({ restoring: true });
  const { container } = render(<App />);
  expect(screen.queryByText("Sign in to Zenlark")).toBeNull();
  expect(screen.queryByRole("menubar")).toBeNull();
  // One bar of its own beside the splash's: the window can move once the splash is gone.
  expect(container.querySelectorAll(".zl-titlebar-bare")).toHaveLength(2);
  act(() => useSessionStore.setState({ restoring: false, isAuthenticated: true, apiKey: "k" }));
  expect(screen.getByRole("menubar")).toBeTruthy();
});

test("a root view mounted twice, as development mode does, ends and signs in again in order", () => {
  const order: string[] = [];
  const stops = [
    onSignedIn(() => void order.push("signed in")),
    onUnload(() => void order.push("unload")),
  ];
  act(() => {
    useSessionStore.getState().setUser(PLACEHOLDER_USER);
  });
  render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
  expect(order).toEqual(["signed in", "unload", "signed in"]);
  stops.forEach((stop) => stop());
});

test.each([
  ["the page is about to unload", () => window.dispatchEvent(new Event("beforeunload"))],
  ["the page goes away", () => window.dispatchEvent(new Event("pagehide"))],
  ["the root view is torn down", () => cleanup()],
])("unload duties run once when %s", (_, end) => {
  const duty = vi.fn();
  const stop = onUnload(duty);
  render(<App />);
  end();
  // Every later sign of the same end is the same end.
  window.dispatchEvent(new Event("pagehide"));
  cleanup();
  expect(duty).toHaveBeenCalledTimes(1);
  stop();
});

test("the splash blocks for 1400 ms, fades, and is gone at 1800 ms", () => {
  vi.useFakeTimers();
  render(<App />);
  const splash = screen.getByTestId("splash");
  expect(splash.textContent).toContain("v0.1.0");
  expect(splash.textContent).toContain("release");
  act(() => {
    vi.advanceTimersByTime(1399);
  });
  expect(splash.className).not.toContain("fading");
  act(() => {
    vi.advanceTimersByTime(1);
  });
  expect(screen.getByTestId("splash").className).toContain("zl-splash-fading");
  act(() => {
    vi.advanceTimersByTime(400);
  });
  expect(screen.queryByTestId("splash")).toBeNull();
});

test.each([
  { view: "splash", find: () => screen.getByTestId("splash") },
  { view: "sign-in view", find: () => document.querySelector<HTMLElement>(".zl-signin")! },
])(
  "the $view draws the drag region and the three window buttons, and no menus",
  async ({ find }) => {
    const host = createFakeHost();
    host.install();
    try {
      render(<App />);
      const view = find();
      expect(within(view).queryByRole("menubar")).toBeNull();
      fireEvent.mouseDown(view.querySelector("[data-drag-region]")!, { button: 0 });
      for (const name of ["Minimize", "Maximize", "Close"])
        fireEvent.click(within(view).getByRole("button", { name }));
      await vi.waitFor(() =>
        expect(host.calls.map((c) => c.command)).toEqual([
          "plugin:window|start_dragging",
          "plugin:window|minimize",
          "plugin:window|toggle_maximize",
          "plugin:window|destroy",
        ]),
      );
    } finally {
      host.uninstall();
    }
  },
);
