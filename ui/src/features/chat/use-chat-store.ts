// The one chat of the document, created from the stored keys at load. Kept
// apart from the store's definition so the turn engine and its tests can
// build stores of their own without touching the document's storage.
import { createChatStore } from "./chat-store";

export const useChatStore = createChatStore();
