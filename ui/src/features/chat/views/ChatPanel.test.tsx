import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { localSettings } from "../../../platform/settings/local-settings";
import { usePreferencesStore } from "../../../app/preferences-store";
import { ChatPanel } from "./ChatPanel";
import { createChatStore, type ChatStore } from "../chat-store";
import { ChatServicesContext, type ChatServices } from "../services";
import type { Message } from "../types";

function setup(overrides: Partial<ChatServices> = {}, seed: (store: ChatStore) => void = () => {}) {
  localStorage.clear();
  const store = createChatStore(localSettings);
  seed(store);
  const services: ChatServices = {
    store,
    engine: { send: vi.fn(async () => {}), stop: vi.fn(), retry: vi.fn(async () => {}) },
    listEntities: vi.fn(async () => []),
    listProjects: vi.fn(async () => []),
    contextPreview: vi.fn(async () => ({
      markdown: "",
      hasInstitutional: false,
      hasEntity: false,
      hasProject: false,
    })),
    ...overrides,
  };
  const wrap = (ui: ReactNode) => (
    <ChatServicesContext.Provider value={services}>{ui}</ChatServicesContext.Provider>
  );
  const user = userEvent.setup();
  render(wrap(<ChatPanel />));
  return { store, services, user };
}

const message = (m: Partial<Message> & Pick<Message, "role" | "content">): Message => ({
  id: Math.random().toString(36).slice(2),
  createdAt: new Date().toISOString(),
  ...m,
});

beforeEach(() => {
  Element.prototype.scrollTo = () => {};
  // jsdom's File has no text(); browsers do.
  if (!File.prototype.text) {
    File.prototype.text = function (this: File) {
      return new Promise<string>((resolve, reject) => {
        const reader = new FileReader();
        reader.onload = () => resolve(reader.result as string);
        reader.onerror = () => reject(reader.error);
        reader.readAsText(this);
      });
    };
  }
});
afterEach(cleanup);

describe("composer", () => {
  it("sends on Enter as typed, keeps Shift+Enter as a line break, ignores blank text", async () => {
    const { services, user } = setup();
    const box = screen.getByRole("textbox", { name: "Message" });
    await user.type(box, "   {Enter}");
    expect(services.engine.send).not.toHaveBeenCalled();
    expect(box).toHaveProperty("value", "   ");

    await user.clear(box);
    await user.type(box, "line one{Shift>}{Enter}{/Shift}line two {Enter}");
    expect(services.engine.send).toHaveBeenCalledWith("line one\nline two ");
    expect(box).toHaveProperty("value", "");

    await user.type(box, "by button");
    await user.click(screen.getByRole("button", { name: "Send message" }));
    expect(services.engine.send).toHaveBeenLastCalledWith("by button");
  });

  it("is disabled while a turn runs and offers Stop instead of Send", async () => {
    const { store, services, user } = setup();
    act(() => store.getState().setStreaming(true));
    expect(screen.getByRole("textbox", { name: "Message" })).toHaveProperty("disabled", true);
    expect(screen.queryByRole("button", { name: "Send message" })).toBeNull();
    await user.click(screen.getByRole("button", { name: "Stop" }));
    expect(services.engine.stop).toHaveBeenCalled();
  });
});

describe("resize strip", () => {
  it("changes the panel height by keys and by drag, within 200 to 400 pixels, and stores it", async () => {
    usePreferencesStore.getState().setChatPanelHeight(280);
    const { user } = setup();
    const strip = screen.getByRole("separator", { name: "Resize chat" });
    const panel = screen.getByRole("region", { name: "Chat" });
    strip.focus();
    await user.keyboard("{ArrowUp}");
    expect(panel.style.height).toBe("296px");
    for (let i = 0; i < 10; i++) await user.keyboard("{ArrowUp}");
    expect(panel.style.height).toBe("400px");

    fireEvent.pointerDown(strip, { clientY: 500, pointerId: 1 });
    fireEvent.pointerMove(strip, { clientY: 650, pointerId: 1 });
    expect(panel.style.height).toBe("250px");
    fireEvent.pointerMove(strip, { clientY: 900, pointerId: 1 });
    fireEvent.pointerUp(strip, { pointerId: 1 });
    expect(panel.style.height).toBe("200px");
    expect(usePreferencesStore.getState().chatPanelHeight).toBe(200);
  });
});

describe("header", () => {
  it("shows chips, the message count, and runs New Chat, Clear and Remove doc", async () => {
    const { store, user } = setup({}, (s) => {
      s.getState().addMessage(
        message({ role: "system", content: "[Document loaded: a.md (1.0 KB)]" }),
      );
      s.getState().addMessage(message({ role: "user", content: "hello" }));
      s.getState().setActiveSkill("s1");
      s.getState().setDocumentContext("doc");
    });
    expect(screen.getByText("Skill")).toBeTruthy();
    expect(screen.getByText("Doc loaded")).toBeTruthy();
    expect(screen.getByText("2 msg")).toBeTruthy();

    await user.click(screen.getByRole("button", { name: "Remove doc" }));
    expect(store.getState().documentContext).toBeNull();
    expect(screen.queryByText("Doc loaded")).toBeNull();

    await user.click(screen.getByRole("button", { name: "New Chat" }));
    expect(store.getState().savedConversations.map((c) => c.title)).toEqual(["hello"]);
    expect(screen.getByText("0 msg")).toBeTruthy();
    expect(screen.getByText("Start a conversation or drag a document here...")).toBeTruthy();

    act(() => store.getState().addMessage(message({ role: "user", content: "gone" })));
    await user.click(screen.getByRole("button", { name: "Clear" }));
    expect(store.getState().savedConversations).toHaveLength(1);
    expect(store.getState().messages).toEqual([]);
  });

  it("lists the models, marks the current one, and shows an unknown model by its id", async () => {
    const { store, user } = setup({}, (s) => s.getState().setModel("custom:7b"));
    await user.click(screen.getByRole("button", { name: "Model: custom:7b" }));
    const group = screen.getByRole("group", { name: "Model" });
    expect(within(group).getAllByRole("button")).toHaveLength(7);
    await user.click(within(group).getByRole("button", { name: /Claude Haiku 4.5/ }));
    expect(store.getState().currentModel).toBe("claude-haiku-4-5-20251001");
    expect(screen.queryByRole("group", { name: "Model" })).toBeNull();
    await user.click(screen.getByRole("button", { name: "Model: Claude Haiku 4.5" }));
    expect(screen.getByRole("button", { name: /Claude Haiku 4.5/, pressed: true })).toBeTruthy();
  });
});

describe("context picker", () => {
  const entities = [
    { id: "e1", name: "Acme", entity_type: "client" },
    { id: "e2", name: "Globex", entity_type: "client" },
  ];
  const projectsOf: Record<string, { id: string; name: string; status: string }[]> = {
    e1: [{ id: "p1", name: "Audit", status: "active" }],
    e2: [{ id: "p2", name: "Merger", status: "planned" }],
  };

  it("binds an entity, then a project, and labels the chip with both", async () => {
    const { store, user } = setup({
      listEntities: async () => entities,
      listProjects: async (id) => projectsOf[id],
    });
    const chip = screen.getByRole("button", { name: "No context" });
    await user.click(chip);
    await user.click(await screen.findByRole("button", { name: /Acme/ }));
    // Still open: a project can be chosen next.
    await user.click(await screen.findByRole("button", { name: /Audit/ }));
    expect(store.getState()).toMatchObject({ activeEntityId: "e1", activeProjectId: "p1" });
    expect(screen.queryByRole("group", { name: "Chat context" })).toBeNull();
    expect(screen.getByRole("button", { name: "Acme › Audit" })).toBeTruthy();

    await user.click(screen.getByRole("button", { name: "Acme › Audit" }));
    await user.click(screen.getByRole("button", { name: /Globex/ }));
    expect(store.getState().activeProjectId).toBeNull();
    expect(await screen.findByRole("button", { name: /Merger/ })).toBeTruthy();
    expect(screen.queryByRole("button", { name: /Audit/ })).toBeNull();

    await user.click(screen.getByRole("button", { name: "No entity (global only)" }));
    expect(store.getState().activeEntityId).toBeNull();
    expect(screen.getByRole("button", { name: "No context" })).toBeTruthy();
  });

  it("reads No context for a bound entity outside the loaded list, and shows a failed entity list with Retry", async () => {
    // Refused when the panel loads and again when the picker opens.
    const listEntities = vi
      .fn<ChatServices["listEntities"]>()
      .mockRejectedValueOnce(new Error("API Error 502: gateway down"))
      .mockRejectedValueOnce(new Error("API Error 502: gateway down"))
      .mockResolvedValue(entities);
    const { user } = setup(
      { listEntities, listProjects: () => Promise.reject(new Error("404")) },
      (s) => s.getState().setActiveEntity("e-old"),
    );
    await user.click(screen.getByRole("button", { name: "No context" }));
    const group = screen.getByRole("group", { name: "Chat context" });
    // A failure is not an empty list: it says so, and offers to try again.
    expect(await within(group).findByRole("alert")).toHaveProperty(
      "textContent",
      "Entities could not be loaded: API Error 502: gateway downRetry",
    );
    expect(
      within(group)
        .getAllByRole("button")
        .map((b) => b.textContent),
    ).toEqual(["No entity (global only)", "Retry", "▶ Preview context that will be sent"]);
    await user.click(within(group).getByRole("button", { name: "Retry" }));
    expect(await within(group).findByRole("button", { name: /Acme/ })).toBeTruthy();
    expect(within(group).queryByRole("alert")).toBeNull();
    expect(listEntities).toHaveBeenCalledTimes(3);
  });

  it("offers an entity or project made after the chat opened, once the picker opens again", async () => {
    const known = [entities[0]];
    const projects: Record<string, { id: string; name: string; status: string }[]> = { e1: [] };
    const { user } = setup({
      listEntities: async () => [...known],
      listProjects: async (id) => [...(projects[id] ?? [])],
    });
    const chip = screen.getByRole("button", { name: "No context" });
    await user.click(chip);
    await user.click(await screen.findByRole("button", { name: /Acme/ }));
    await user.click(screen.getByRole("button", { name: "Acme" }));
    expect(screen.queryByRole("button", { name: /Globex/ })).toBeNull();

    known.push(entities[1]);
    projects.e1 = projectsOf.e1;
    await user.click(screen.getByRole("button", { name: "Acme" }));
    expect(await screen.findByRole("button", { name: /Globex/ })).toBeTruthy();
    expect(await screen.findByRole("button", { name: /Audit/ })).toBeTruthy();
  });

  it.each<[string, ChatServices["contextPreview"], string[]]>([
    [
      "a loaded preview",
      async () => ({
        markdown: "# Acme\nfacts",
        hasInstitutional: true,
        hasEntity: true,
        hasProject: false,
      }),
      ["✓ institutional", "✓ entity", "· project", "· 12 chars", "# Acme\nfacts"],
    ],
    [
      "an empty preview",
      async () => ({ markdown: "", hasInstitutional: false, hasEntity: false, hasProject: false }),
      ["· 0 chars", "(empty — no context layers loaded)"],
    ],
    [
      "a failed preview",
      () => Promise.reject(new Error("API Error 500: boom")),
      ["Error: API Error 500: boom", "· institutional"],
    ],
  ])("shows %s in the preview dialog", async (_n, contextPreview, texts) => {
    const { services, user } = setup(
      { contextPreview: vi.fn(contextPreview), listEntities: async () => entities },
      (s) => {
        s.getState().setActiveEntity("e1");
      },
    );
    await user.click(await screen.findByRole("button", { name: "Acme" }));
    await user.click(screen.getByRole("button", { name: "▶ Preview context that will be sent" }));
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByText("Context preview")).toBeTruthy();
    for (const text of texts)
      expect(
        within(dialog).getByText((_c, el) => el?.textContent === text && el.children.length === 0),
      ).toBeTruthy();
    expect(services.contextPreview).toHaveBeenCalledWith("e1", null);
    await user.click(within(dialog).getByText("Close"));
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

describe("documents", () => {
  it("loads a picked file cut to 50,000 characters with the whole size in its note, and a second replaces the first", async () => {
    const { store, user } = setup();
    const input = document.querySelector<HTMLInputElement>('input[type="file"]')!;
    expect(input.accept).toContain(".md");
    const big = new File(["é".repeat(60_000)], "big.txt", { type: "text/plain" });
    await user.upload(input, big);
    await waitFor(() => expect(store.getState().documentContext).not.toBeNull());
    expect(Array.from(store.getState().documentContext!)).toHaveLength(50_000);
    expect(screen.getByText("[Document loaded: big.txt (117.2 KB)]")).toBeTruthy();

    await user.upload(input, new File(["second"], "notes.md"));
    await waitFor(() => expect(store.getState().documentContext).toBe("second"));
    expect(store.getState().messages.map((m) => m.content)).toEqual([
      "[Document loaded: big.txt (117.2 KB)]",
      "[Document loaded: notes.md (0.0 KB)]",
    ]);
  });

  it("takes the first dropped file of any type, shows the overlay while dragging, and ignores an empty file", async () => {
    const { store } = setup();
    const panel = screen.getByRole("region", { name: "Chat" });
    fireEvent.dragOver(panel, { dataTransfer: { types: ["Files"], files: [] } });
    expect(screen.getByText("Drop file to add as chat context")).toBeTruthy();

    fireEvent.drop(panel, {
      dataTransfer: { types: ["Files"], files: [new File([""], "empty.bin")] },
    });
    expect(screen.queryByText("Drop file to add as chat context")).toBeNull();
    await new Promise((r) => setTimeout(r, 20));
    expect(store.getState().messages).toEqual([]);

    fireEvent.drop(panel, {
      dataTransfer: {
        types: ["Files"],
        files: [new File(["a,b"], "data.bin"), new File(["x"], "b.txt")],
      },
    });
    await waitFor(() => expect(store.getState().documentContext).toBe("a,b"));
  });
});

describe("messages", () => {
  it("draws each kind of message", async () => {
    const call = {
      id: "c1",
      type: "function" as const,
      function: { name: "files__read", arguments: '{"path":"/a"}' },
    };
    const { store, user } = setup({}, (s) => {
      s.getState().addMessage(
        message({ role: "system", content: "[Document loaded: a.md (1.0 KB)]" }),
      );
      s.getState().addMessage(message({ role: "user", content: "**not markdown**" }));
      s.getState().addMessage(
        message({ role: "assistant", content: "", toolCalls: [call], toolCallStatus: "running" }),
      );
      s.getState().addMessage(
        message({
          role: "tool",
          content: "denied",
          toolResults: [{ toolCallId: "c1", content: "denied", isError: true }],
        }),
      );
      s.getState().addMessage(message({ role: "assistant", content: "**bold** <b>raw</b>" }));
      s.getState().addMessage(message({ role: "assistant", content: "", isStreaming: true }));
    });
    expect(screen.getByText("[Document loaded: a.md (1.0 KB)]").className).toBe("zl-chat-note");
    expect(screen.getByText("**not markdown**")).toBeTruthy();
    expect(screen.getByText("Tool Result — Error")).toBeTruthy();
    // Markdown loads with the first reply drawn.
    expect((await screen.findByText("bold")).tagName).toBe("STRONG");
    expect(screen.getByText("<b>raw</b>", { exact: false })).toBeTruthy();
    expect(screen.getByRole("status", { name: "Waiting for the reply" })).toBeTruthy();

    const head = screen.getByRole("button", { name: /files__read/ });
    expect(within(head).getByRole("status", { name: "Running" })).toBeTruthy();
    await user.click(head);
    expect(
      screen.getByText(
        (_c, el) => el?.tagName === "PRE" && el.textContent === '{\n  "path": "/a"\n}',
      ),
    ).toBeTruthy();
    const placeholder = store.getState().messages[2].id;
    act(() => store.getState().updateMessage(placeholder, { toolCallStatus: "complete" }));
    // A change inside a message is drawn at the next frame.
    expect(await within(head).findByLabelText("Done")).toBeTruthy();
  });

  it("copies the raw Markdown of a reply and marks a stopped one", async () => {
    const { user } = setup({}, (s) =>
      s.getState().addMessage(message({ role: "assistant", content: "# Title", stopped: true })),
    );
    const writeText = vi.spyOn(navigator.clipboard, "writeText").mockResolvedValue();
    await user.click(screen.getByRole("button", { name: "Copy" }));
    expect(writeText).toHaveBeenCalledWith("# Title");
    expect(await screen.findByRole("button", { name: "Copied!" })).toBeTruthy();
    expect(screen.getByText("stopped")).toBeTruthy();
  });

  it("tells why a reply failed or was cut off, and Retry asks again", async () => {
    const { services, user } = setup({}, (s) => {
      s.getState().addMessage(
        message({ role: "assistant", content: "Error 502", failure: "The provider answered 500" }),
      );
      s.getState().addMessage(
        message({
          role: "assistant",
          content: "Lorem ipsum dolor sit amet,",
          failure: "The model provider ended the stream early",
          incomplete: true,
        }),
      );
    });
    expect(screen.getByText("The provider answered 500")).toBeTruthy();
    expect(
      screen.getByText("The answer was cut off: The model provider ended the stream early"),
    ).toBeTruthy();
    const retries = screen.getAllByRole("button", { name: "Retry" });
    expect(retries).toHaveLength(2);
    await user.click(retries[1]);
    expect(services.engine.retry).toHaveBeenCalledTimes(1);
  });
});
