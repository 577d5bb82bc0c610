import { cleanup, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { localSettings } from "../../../platform/settings/local-settings";
import { createChatStore } from "../chat-store";
import { ChatServicesContext, type ChatServices } from "../services";
import type { Conversation } from "../types";
import { RecentConversations } from "./RecentConversations";

afterEach(cleanup);

const conversation = (n: number, updatedAt: string): Conversation => ({
  id: `c${n}`,
  title: `Chat ${n}`,
  messages: [{ id: `m${n}`, role: "user", content: `Chat ${n}`, createdAt: updatedAt }],
  skillId: null,
  createdAt: updatedAt,
  updatedAt,
});

function setup(saved: Conversation[]) {
  localStorage.clear();
  const store = createChatStore(localSettings);
  store.setState({ savedConversations: saved });
  const services = { store, engine: { send: vi.fn(), stop: vi.fn() } } as unknown as ChatServices;
  render(
    <ChatServicesContext.Provider value={services}>
      <RecentConversations />
    </ChatServicesContext.Provider>,
  );
  return { store, user: userEvent.setup() };
}

describe("RecentConversations", () => {
  it("lists the eight latest by updatedAt; deleting one brings the ninth; a click loads", async () => {
    // Saved order (oldest created first) differs from update order.
    const saved = Array.from({ length: 11 }, (_, i) =>
      conversation(i + 1, `2025-01-${String(20 - i).padStart(2, "0")}T10:00:00.000Z`),
    );
    const { store, user } = setup(saved);
    const titles = () =>
      within(screen.getByRole("region", { name: "Recent Conversations" }))
        .getAllByText(/^Chat \d+$/)
        .map((e) => e.textContent);
    expect(titles()).toEqual([
      "Chat 1",
      "Chat 2",
      "Chat 3",
      "Chat 4",
      "Chat 5",
      "Chat 6",
      "Chat 7",
      "Chat 8",
    ]);

    await user.click(screen.getByRole("button", { name: "Delete conversation Chat 3" }));
    expect(titles()).toEqual([
      "Chat 1",
      "Chat 2",
      "Chat 4",
      "Chat 5",
      "Chat 6",
      "Chat 7",
      "Chat 8",
      "Chat 9",
    ]);
    expect(store.getState().messages).toEqual([]);

    await user.click(screen.getByRole("button", { name: /^Chat 9/ }));
    expect(store.getState().activeConversationId).toBe("c9");
    expect(store.getState().messages[0].content).toBe("Chat 9");
  });

  it("shows nothing without saved conversations", () => {
    setup([]);
    expect(screen.queryByText("Recent Conversations")).toBeNull();
  });
});
