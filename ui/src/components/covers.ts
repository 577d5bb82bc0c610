// A child web view is drawn by the host above the whole document, so the
// document's floating parts (menus, dialogs, a navigation opened over the
// content) count themselves here while shown, and web tabs step out of the
// way until none is left.
import { useEffect } from "react";
import { create } from "zustand";

export const useCovers = create<{ count: number }>()(() => ({ count: 0 }));

/** Counts the caller as a cover over the content area while `shown`. */
export function useCover(shown: boolean): void {
  useEffect(() => {
    if (!shown) return;
    useCovers.setState((s) => ({ count: s.count + 1 }));
    return () => useCovers.setState((s) => ({ count: s.count - 1 }));
  }, [shown]);
}
