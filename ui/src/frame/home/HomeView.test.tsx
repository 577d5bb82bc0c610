import { cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, expect, test } from "vitest";
import { EMPTY_REGISTRY, registerFeature, useRegistry } from "../../app/registry";
import { useTabsStore } from "../../app/tabs-store";
import { HomeView } from "./HomeView";

beforeEach(() => useRegistry.setState(EMPTY_REGISTRY));
afterEach(cleanup);

test("registered cards open closable tabs in order; registered sections follow them", async () => {
  registerFeature({
    homeCards: [{ title: "First", description: "one", type: "one", tabTitle: "One" }],
    homeSections: [() => <p>section of a</p>],
  });
  registerFeature({
    homeCards: [{ title: "Second", description: "two", type: "two", tabTitle: "Two" }],
  });
  render(<HomeView />);
  expect(screen.getByRole("heading", { name: "Welcome to Zenlark" })).toBeTruthy();
  expect(screen.getByText("section of a")).toBeTruthy();
  const before = useTabsStore.getState().tabs.length;
  await userEvent.click(screen.getByRole("button", { name: /First/ }));
  await userEvent.click(screen.getByRole("button", { name: /Second/ }));
  expect(
    useTabsStore
      .getState()
      .tabs.slice(before)
      .map((t) => [t.type, t.title, t.closable]),
  ).toEqual([
    ["one", "One", true],
    ["two", "Two", true],
  ]);
});
