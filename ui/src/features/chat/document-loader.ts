import type { ChatStore } from "./chat-store";
import { newId, nowIso } from "../../platform/ids";

export const DOCUMENT_LIMIT = 50_000;
export const DOCUMENT_ACCEPT =
  ".txt,.md,.csv,.json,.xml,.html,.js,.ts,.tsx,.jsx,.py,.sql,.yaml,.yml,.toml,.log";

/** The first `limit` characters, never splitting a character that takes two UTF-16 units. */
function firstCharacters(text: string, limit: number): string {
  if (text.length <= limit) return text;
  let count = 0;
  let end = 0;
  for (const ch of text) {
    if (count === limit) break;
    end += ch.length;
    count++;
  }
  return text.slice(0, end);
}

/**
 * Loads a file as the chat's document: its text (cut to 50,000 characters)
 * replaces any earlier document, and a note with the whole file's size goes
 * into the chat. An empty file loads nothing. Returns whether it loaded.
 */
export async function loadDocument(file: File, store: ChatStore): Promise<boolean> {
  const text = await file.text();
  if (!text) return false;
  store.getState().setDocumentContext(firstCharacters(text, DOCUMENT_LIMIT));
  store.getState().addMessage({
    id: newId(),
    role: "system",
    content: `[Document loaded: ${file.name} (${(file.size / 1024).toFixed(1)} KB)]`,
    createdAt: nowIso(),
  });
  return true;
}
