import { create } from "zustand";
import { localSettings, type LocalSettings } from "../../platform/settings/local-settings";
import { newId, nowIso } from "../../platform/ids";
import { DEFAULT_MODEL_ID } from "./models";
import type { Conversation, Message } from "./types";

export const KEY_MESSAGES = "zenlark_current_messages";
export const KEY_CONVERSATIONS = "zenlark_conversations";
export const KEY_ACTIVE_CONV = "zenlark_active_conv_id";
export const KEY_MODEL = "zenlark_model";
export const KEY_ENTITY = "zenlark_active_entity_id";
export const KEY_PROJECT = "zenlark_active_project_id";

/** Only the newest 50 conversations survive a restart; memory keeps them all until then. */
export const STORED_CONVERSATIONS = 50;
const TITLE_LENGTH = 50;

export interface ChatState {
  messages: Message[];
  savedConversations: Conversation[];
  activeConversationId: string | null;
  isStreaming: boolean;
  activeSkillId: string | null;
  currentModel: string;
  documentContext: string | null;
  activeEntityId: string | null;
  activeProjectId: string | null;

  addMessage(message: Message): void;
  updateMessage(id: string, patch: Partial<Message>): void;
  setStreaming(streaming: boolean): void;
  setActiveSkill(skillId: string | null): void;
  setModel(modelId: string): void;
  setDocumentContext(text: string | null): void;
  setActiveEntity(entityId: string | null): void;
  setActiveProject(projectId: string | null): void;
  clearMessages(): void;
  /** Puts back what `clearMessages` took, unless the chat has moved on since. */
  restoreCleared(cleared: ClearedChat): void;
  saveCurrentConversation(): void;
  loadConversation(id: string): void;
  deleteConversation(id: string): void;
  /** Puts a deleted conversation back where it was. */
  restoreConversation(entry: Conversation, index: number, wasActive: boolean): void;
  newConversation(): void;
}

export type ClearedChat = Pick<
  ChatState,
  "messages" | "documentContext" | "activeConversationId" | "activeSkillId"
>;

export function conversationTitle(messages: readonly Message[]): string {
  const first = messages.find((m) => m.role === "user");
  if (!first) return "New Chat";
  const chars = Array.from(first.content);
  return chars.length > TITLE_LENGTH
    ? chars.slice(0, TITLE_LENGTH).join("") + "..."
    : first.content;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function readMessages(value: unknown): Message[] {
  if (!Array.isArray(value)) return [];
  return value
    .filter(
      (m): m is Message => isRecord(m) && typeof m.id === "string" && typeof m.content === "string",
    )
    .map((m) => (m.isStreaming ? { ...m, isStreaming: false } : m));
}

function readConversations(value: unknown): Conversation[] {
  if (!Array.isArray(value)) return [];
  return value
    .filter((c): c is Conversation => isRecord(c) && typeof c.id === "string")
    .map((c) => ({
      ...c,
      messages: readMessages(c.messages),
      title: String(c.title ?? "New Chat"),
    }));
}

function readText(settings: LocalSettings, key: string): string | null {
  const value = settings.getItem(key);
  return value ? value : null;
}

/** Safe to call from anywhere: a failed write is not the caller's problem. */
function attempt(write: () => void): void {
  try {
    write();
  } catch (error) {
    console.warn("[ChatStore] write failed:", error);
  }
}

export function createChatStore(settings: LocalSettings = localSettings) {
  const storeMessages = (messages: Message[]) =>
    attempt(() =>
      settings.writeJson(
        KEY_MESSAGES,
        messages.map((m) => ({ ...m, isStreaming: false })),
      ),
    );
  const storeConversations = (list: Conversation[]) =>
    attempt(() => settings.writeJson(KEY_CONVERSATIONS, list.slice(-STORED_CONVERSATIONS)));
  const remove = (key: string) => attempt(() => settings.removeItem(key));

  return create<ChatState>()((set, get) => {
    const clear = () => {
      remove(KEY_MESSAGES);
      remove(KEY_ACTIVE_CONV);
      set({ messages: [], documentContext: null, activeConversationId: null, activeSkillId: null });
    };

    return {
      messages: readMessages(settings.readJson<unknown>(KEY_MESSAGES, [])),
      savedConversations: readConversations(settings.readJson<unknown>(KEY_CONVERSATIONS, [])),
      activeConversationId: readText(settings, KEY_ACTIVE_CONV),
      isStreaming: false,
      activeSkillId: null,
      currentModel: readText(settings, KEY_MODEL) ?? DEFAULT_MODEL_ID,
      documentContext: null,
      activeEntityId: readText(settings, KEY_ENTITY),
      activeProjectId: readText(settings, KEY_PROJECT),

      addMessage(message) {
        const messages = [...get().messages, message];
        set({ messages });
        storeMessages(messages);
      },

      updateMessage(id, patch) {
        const index = get().messages.findIndex((m) => m.id === id);
        if (index < 0) return;
        const messages = get().messages.slice();
        messages[index] = { ...messages[index], ...patch };
        set({ messages });
        // Pieces of a reply are not written; the finishing update is.
        if (patch.isStreaming !== true) storeMessages(messages);
      },

      setStreaming(streaming) {
        set({ isStreaming: streaming });
      },

      setActiveSkill(skillId) {
        set({ activeSkillId: skillId });
      },

      setModel(modelId) {
        attempt(() => settings.setItem(KEY_MODEL, modelId));
        set({ currentModel: modelId });
      },

      setDocumentContext(text) {
        set({ documentContext: text });
      },

      setActiveEntity(entityId) {
        if (entityId) attempt(() => settings.setItem(KEY_ENTITY, entityId));
        else remove(KEY_ENTITY);
        remove(KEY_PROJECT);
        set({ activeEntityId: entityId || null, activeProjectId: null });
      },

      setActiveProject(projectId) {
        if (projectId) attempt(() => settings.setItem(KEY_PROJECT, projectId));
        else remove(KEY_PROJECT);
        set({ activeProjectId: projectId || null });
      },

      clearMessages: clear,

      restoreCleared(cleared) {
        if (get().messages.length > 0 || get().isStreaming) return;
        storeMessages(cleared.messages);
        if (cleared.activeConversationId)
          attempt(() => settings.setItem(KEY_ACTIVE_CONV, cleared.activeConversationId!));
        set(cleared);
      },

      saveCurrentConversation() {
        const { messages, savedConversations, activeConversationId, activeSkillId } = get();
        if (messages.length === 0) return;
        const now = nowIso();
        const title = conversationTitle(messages);
        const index = activeConversationId
          ? savedConversations.findIndex((c) => c.id === activeConversationId)
          : -1;
        if (index >= 0) {
          const list = savedConversations.slice();
          list[index] = { ...list[index], messages, title, updatedAt: now };
          set({ savedConversations: list });
          storeConversations(list);
          return;
        }
        // An active id that names no entry (its entry fell off the stored 50)
        // is saved as a new conversation so these messages are not lost.
        const entry: Conversation = {
          id: newId(),
          title,
          messages,
          skillId: activeSkillId,
          createdAt: now,
          updatedAt: now,
        };
        const list = [...savedConversations, entry];
        set({ savedConversations: list, activeConversationId: entry.id });
        storeConversations(list);
        attempt(() => settings.setItem(KEY_ACTIVE_CONV, entry.id));
      },

      loadConversation(id) {
        const entry = get().savedConversations.find((c) => c.id === id);
        if (!entry) return;
        const messages = entry.messages.map((m) =>
          m.isStreaming ? { ...m, isStreaming: false } : m,
        );
        storeMessages(messages);
        attempt(() => settings.setItem(KEY_ACTIVE_CONV, entry.id));
        set({
          messages,
          activeConversationId: entry.id,
          activeSkillId: entry.skillId ?? null,
          documentContext: null,
        });
      },

      deleteConversation(id) {
        const list = get().savedConversations.filter((c) => c.id !== id);
        set({ savedConversations: list });
        storeConversations(list);
        if (get().activeConversationId === id) {
          remove(KEY_ACTIVE_CONV);
          set({ activeConversationId: null });
        }
      },

      restoreConversation(entry, index, wasActive) {
        const current = get().savedConversations;
        if (current.some((c) => c.id === entry.id)) return;
        const list = [...current.slice(0, index), entry, ...current.slice(index)];
        set({ savedConversations: list });
        storeConversations(list);
        if (wasActive && get().activeConversationId === null) {
          attempt(() => settings.setItem(KEY_ACTIVE_CONV, entry.id));
          set({ activeConversationId: entry.id });
        }
      },

      newConversation() {
        if (get().messages.length > 0) get().saveCurrentConversation();
        clear();
      },
    };
  });
}

export type ChatStore = ReturnType<typeof createChatStore>;
