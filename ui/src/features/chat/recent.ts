import type { Conversation } from "./types";

export const RECENT_COUNT = 8;

/** The latest conversations by `updatedAt` (ISO text compares in time order). */
export function recentConversations(
  list: readonly Conversation[],
  count = RECENT_COUNT,
): Conversation[] {
  return [...list]
    .sort((a, b) => (a.updatedAt < b.updatedAt ? 1 : a.updatedAt > b.updatedAt ? -1 : 0))
    .slice(0, count);
}
