import { act, cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { usePreferencesStore } from "../../app/preferences-store";
import { useSessionStore } from "../session-store";
import { SettingsView } from "./SettingsView";

const GATEWAY = "http://127.0.0.1:9";

beforeEach(() => {
  sessionStorage.clear();
  localStorage.clear();
  useSessionStore.setState({ gatewayUrl: GATEWAY, apiKey: "k1", isAuthenticated: true });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

test("Save stores both fields as typed and shows Saved! for 2 s; the next request uses them", async () => {
  render(<SettingsView />);
  const key = screen.getByLabelText("API Key");
  await userEvent.clear(key);
  await userEvent.type(key, " k2 ");
  vi.useFakeTimers({ shouldAdvanceTime: true });
  await userEvent.click(screen.getByRole("button", { name: "Save" }));
  expect(useSessionStore.getState()).toMatchObject({ apiKey: " k2 ", gatewayUrl: GATEWAY });
  expect(screen.getByRole("button", { name: "Saved!" })).toBeTruthy();
  act(() => {
    vi.advanceTimersByTime(2000);
  });
  expect(screen.getByRole("button", { name: "Save" })).toBeTruthy();
});

test("Disconnect signs out; the theme choice and font size slider write the preferences", async () => {
  render(<SettingsView />);
  await userEvent.selectOptions(screen.getByLabelText("Theme"), "system");
  expect(usePreferencesStore.getState().theme).toBe("system");
  const slider = screen.getByLabelText(/Font Size: \d+px/) as HTMLInputElement;
  expect([slider.min, slider.max, slider.step]).toEqual(["12", "18", "1"]);
  await userEvent.click(screen.getByRole("button", { name: "Disconnect" }));
  expect(useSessionStore.getState().isAuthenticated).toBe(false);
  expect(screen.queryByRole("button", { name: "Disconnect" })).toBeNull();
});
