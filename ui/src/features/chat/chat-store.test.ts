import { beforeEach, describe, expect, it } from "vitest";
import { localSettings } from "../../platform/settings/local-settings";
import {
  KEY_ACTIVE_CONV,
  KEY_CONVERSATIONS,
  KEY_ENTITY,
  KEY_MESSAGES,
  KEY_MODEL,
  KEY_PROJECT,
  conversationTitle,
  createChatStore,
} from "./chat-store";
import type { Message } from "./types";

let n = 0;
const msg = (role: Message["role"], content: string, extra: Partial<Message> = {}): Message => ({
  id: `m${++n}`,
  role,
  content,
  createdAt: "2025-01-31T09:05:00.000Z",
  ...extra,
});
const stored = (key: string) => localStorage.getItem(key);

beforeEach(() => localStorage.clear());

describe("conversationTitle", () => {
  const fifty = "x".repeat(50);
  it.each<[string, Message[], string]>([
    ["no user message", [msg("system", "[Document loaded: a.md (1.0 KB)]")], "New Chat"],
    ["exactly 50 characters", [msg("user", fifty)], fifty],
    ["51 characters", [msg("user", fifty + "y")], fifty + "..."],
    ["first user message wins", [msg("assistant", "hi"), msg("user", "a"), msg("user", "b")], "a"],
    ["astral characters count once", [msg("user", "😀".repeat(51))], "😀".repeat(50) + "..."],
  ])("%s", (_n, messages, title) => expect(conversationTitle(messages)).toBe(title));
});

describe("chat store", () => {
  it("starts from defaults when stored values are missing or broken", () => {
    localStorage.setItem(KEY_MESSAGES, "{not json");
    localStorage.setItem(KEY_CONVERSATIONS, '{"an":"object"}');
    localStorage.setItem(KEY_ACTIVE_CONV, "");
    const s = createChatStore(localSettings).getState();
    expect(s.messages).toEqual([]);
    expect(s.savedConversations).toEqual([]);
    expect(s.activeConversationId).toBeNull();
    expect(s.currentModel).toBe("minimax-m2.7:cloud");
    expect(s.isStreaming).toBe(false);
  });

  it("writes a streaming update only when it finishes, and resumes after a restart", () => {
    const store = createChatStore(localSettings);
    const reply = msg("assistant", "", { isStreaming: true });
    store.getState().addMessage(msg("user", "hi"));
    store.getState().addMessage(reply);
    store.getState().updateMessage(reply.id, { content: "par", isStreaming: true });
    expect(store.getState().messages[1].content).toBe("par");
    expect(JSON.parse(stored(KEY_MESSAGES)!)[1]).toMatchObject({ content: "", isStreaming: false });

    // A restart mid-reply brings back an empty, finished reply.
    expect(createChatStore(localSettings).getState().messages[1]).toMatchObject({
      content: "",
      isStreaming: false,
    });

    store.getState().updateMessage(reply.id, { content: "partial", isStreaming: false });
    store.getState().updateMessage("no-such-id", { content: "ignored" });
    expect(
      createChatStore(localSettings)
        .getState()
        .messages.map((m) => m.content),
    ).toEqual(["hi", "partial"]);
  });

  it("saves once, then updates the same entry in place", () => {
    const store = createChatStore(localSettings);
    store.getState().saveCurrentConversation();
    expect(store.getState().savedConversations).toEqual([]);
    expect(stored(KEY_CONVERSATIONS)).toBeNull();

    store.getState().setActiveSkill("skill-1");
    store.getState().addMessage(msg("user", "first question"));
    store.getState().saveCurrentConversation();
    const [entry] = store.getState().savedConversations;
    expect(entry).toMatchObject({ title: "first question", skillId: "skill-1" });
    expect(entry.id).toMatch(
      /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/,
    );
    expect(store.getState().activeConversationId).toBe(entry.id);
    expect(stored(KEY_ACTIVE_CONV)).toBe(entry.id);

    store.getState().setActiveSkill("skill-2");
    store.getState().addMessage(msg("assistant", "answer"));
    store.getState().saveCurrentConversation();
    const list = store.getState().savedConversations;
    expect(list).toHaveLength(1);
    expect(list[0]).toMatchObject({ id: entry.id, skillId: "skill-1", createdAt: entry.createdAt });
    expect(list[0].messages).toHaveLength(2);
  });

  it("keeps 51 entries in memory but stores the newest 50, so a restart shows 50", () => {
    const store = createChatStore(localSettings);
    for (let i = 1; i <= 51; i++) {
      store.getState().addMessage(msg("user", `chat ${i}`));
      store.getState().newConversation();
    }
    expect(store.getState().savedConversations).toHaveLength(51);
    const titles = JSON.parse(stored(KEY_CONVERSATIONS)!).map((c: { title: string }) => c.title);
    expect(titles).toHaveLength(50);
    expect(titles[0]).toBe("chat 2");
    expect(titles[49]).toBe("chat 51");
    expect(createChatStore(localSettings).getState().savedConversations).toHaveLength(50);
  });

  it("saves as new when the active id fell off the stored list", () => {
    localStorage.setItem(KEY_ACTIVE_CONV, "gone");
    localStorage.setItem(KEY_MESSAGES, JSON.stringify([msg("user", "still here")]));
    const store = createChatStore(localSettings);
    store.getState().newConversation();
    expect(store.getState().savedConversations.map((c) => c.title)).toEqual(["still here"]);
  });

  it("loads a conversation: restores its skill, drops the document, does not save the current one", () => {
    const store = createChatStore(localSettings);
    store.getState().setActiveSkill("s1");
    store.getState().addMessage(msg("user", "old"));
    store.getState().newConversation();
    const old = store.getState().savedConversations[0];

    store.getState().addMessage(msg("user", "unsaved"));
    store.getState().setDocumentContext("doc");
    store.getState().setStreaming(true);
    store.getState().loadConversation("missing");
    expect(store.getState().messages[0].content).toBe("unsaved");

    store.getState().loadConversation(old.id);
    const s = store.getState();
    expect(s.messages.map((m) => m.content)).toEqual(["old"]);
    expect(s).toMatchObject({
      activeConversationId: old.id,
      activeSkillId: "s1",
      documentContext: null,
      isStreaming: true,
    });
    expect(s.savedConversations).toHaveLength(1);
    expect(stored(KEY_ACTIVE_CONV)).toBe(old.id);
    expect(JSON.parse(stored(KEY_MESSAGES)!)[0].content).toBe("old");
  });

  it("deleting the active conversation keeps the messages; the next New Chat saves them under a new id", () => {
    const store = createChatStore(localSettings);
    store.getState().addMessage(msg("user", "keep me"));
    store.getState().saveCurrentConversation();
    const firstId = store.getState().activeConversationId!;
    store.getState().deleteConversation(firstId);
    expect(store.getState().activeConversationId).toBeNull();
    expect(stored(KEY_ACTIVE_CONV)).toBeNull();
    expect(store.getState().messages).toHaveLength(1);

    store.getState().newConversation();
    const [entry] = store.getState().savedConversations;
    expect(entry.title).toBe("keep me");
    expect(entry.id).not.toBe(firstId);
  });

  it("Clear drops everything without saving; New Chat saves first", () => {
    const store = createChatStore(localSettings);
    store.getState().addMessage(msg("user", "a"));
    store.getState().setActiveSkill("s");
    store.getState().setDocumentContext("d");
    store.getState().clearMessages();
    expect(store.getState()).toMatchObject({
      messages: [],
      activeSkillId: null,
      documentContext: null,
    });
    expect(store.getState().savedConversations).toEqual([]);
    expect(stored(KEY_MESSAGES)).toBeNull();

    store.getState().addMessage(msg("system", "[Document loaded: x.md (0.1 KB)]"));
    store.getState().newConversation();
    expect(store.getState().savedConversations.map((c) => c.title)).toEqual(["New Chat"]);
    expect(store.getState().messages).toEqual([]);
  });

  it("persists model and binding; choosing any entity clears the project", () => {
    const store = createChatStore(localSettings);
    store.getState().setModel("claude-sonnet-4-6");
    store.getState().setActiveEntity("e1");
    store.getState().setActiveProject("p1");
    expect([stored(KEY_MODEL), stored(KEY_ENTITY), stored(KEY_PROJECT)]).toEqual([
      "claude-sonnet-4-6",
      "e1",
      "p1",
    ]);
    expect(createChatStore(localSettings).getState()).toMatchObject({
      currentModel: "claude-sonnet-4-6",
      activeEntityId: "e1",
      activeProjectId: "p1",
    });

    store.getState().setActiveEntity("e1");
    expect(store.getState().activeProjectId).toBeNull();
    expect(stored(KEY_PROJECT)).toBeNull();

    store.getState().setActiveProject("p2");
    store.getState().setActiveEntity(null);
    expect(store.getState()).toMatchObject({ activeEntityId: null, activeProjectId: null });
    expect([stored(KEY_ENTITY), stored(KEY_PROJECT)]).toEqual([null, null]);
  });
});
