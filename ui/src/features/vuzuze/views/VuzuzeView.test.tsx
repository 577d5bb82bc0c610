import { cleanup, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { useTools, type Tool } from "../../tools";
import { VuzuzeView } from "./VuzuzeView";

const tool = (name: string): Tool => ({
  id: name,
  name,
  toolType: "mcp_stdio",
  color: "#0f6e56",
  letter: name.charAt(0),
  connected: true,
  createdAt: "2026-01-01T00:00:00.000Z",
});

beforeEach(() => {
  vi.spyOn(globalThis, "fetch").mockRejectedValue(new Error("offline"));
  useTools.setState({ records: [tool("GitHub"), tool("filesystem")] });
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

it("marks a server added only when a tool has exactly its name, and counts its keys", async () => {
  render(<VuzuzeView />);
  const card = (name: string) => within(screen.getByRole("article", { name }));
  await screen.findByRole("tab", { name: "MCP Servers (14)" });
  expect(card("GitHub").getByText("Added")).toBeTruthy();
  expect(card("GitHub").getByText("1 key required")).toBeTruthy();
  expect(card("Filesystem").getByRole("button", { name: "Add" })).toBeTruthy();
  expect(card("Filesystem").queryByText(/required/)).toBeNull();
  expect(card("Slack").getByText("2 keys required")).toBeTruthy();
  expect(screen.getByText(/skills installed/).textContent).toBe(
    "0 skills installed · 2 connectors active · Share skills as markdown files with your team",
  );
});
