import { cleanup, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { useLocalMemory } from "../../memory";
import { useSkills, type Skill } from "../../skills";
import { GuideView } from "./GuideView";

const skill = (name: string): Skill => ({
  id: name,
  name,
  description: "",
  category: "",
  systemPrompt: "",
  tier: "standard",
  createdAt: "",
});

const create = vi.fn();
beforeEach(() => {
  create.mockReset();
  useSkills.setState({ records: [], create });
});
afterEach(cleanup);

test("with the pm role a lower-case Meeting Notes counts as installed; Install All adds the other three in order", async () => {
  const user = userEvent.setup();
  useLocalMemory.getState().setUserRole("pm");
  useSkills.setState({ records: [skill("meeting notes")] });
  render(<GuideView />);
  expect(within(screen.getByLabelText("Meeting Notes")).getByText("Installed")).toBeTruthy();
  await user.click(screen.getByRole("button", { name: "Install All (3)" }));
  expect(create.mock.calls.map(([fields]) => fields.name)).toEqual([
    "Competitive Research",
    "Data Analysis",
    "Summarize Document",
  ]);
  expect(create.mock.calls[0][0]).toMatchObject({ category: "Strategy", tier: "standard" });
});

test("a skill named with a further word marks the card but is still counted missing", () => {
  useLocalMemory.getState().setUserRole("pm");
  useSkills.setState({ records: [skill("Meeting Notes Pro")] });
  render(<GuideView />);
  expect(within(screen.getByLabelText("Meeting Notes")).getByText("Click to use →")).toBeTruthy();
  expect(screen.getByRole("button", { name: "Install All (4)" })).toBeTruthy();
});

test.each([[""], ["astronaut"]])("the role %j shows the Browse Vuzuze card", (role) => {
  useLocalMemory.getState().setUserRole(role);
  render(<GuideView />);
  expect(screen.getByRole("button", { name: "Browse Vuzuze" })).toBeTruthy();
  expect(screen.queryByText("Recommended for You")).toBeNull();
});
